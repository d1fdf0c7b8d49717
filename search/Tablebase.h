#pragma once
#include <cstdint>

// The endgame tablebase code: finds the table files at start-up, keeps a block cache
// and answers the value of a position in a table. The engine reaches it only through
// the bridge in search/Probe.cpp (Board::InitializeTB and Board::EGTBProbe).
//
// Terms of this code:
// - Squares are numbered 0 to 63 with h1 = 0, a1 = 7, h8 = 56, a8 = 63: number / 8 is
//   the rank index from rank 1 up, number % 8 the file index from file h.
// - Men are counted and listed per colour in the kinds pawn, knight, bishop, rook, queen
//   (0 to 4); kings are not counted. A square list has 16 entries: the men of kind k from
//   entry 3 * k on, entry 15 the king.
// - A table holds one material with the stronger side as its White. Side A is stronger
//   than side B when, comparing the counts kind by kind in the order queen, rook,
//   bishop, knight, pawn, the first count that differs is larger for A. When both sides
//   have the same men the table keeps the colours as they are. A table is never made
//   for a side with four queens (its fourth queen would share the king's list entry).
//
// Files: one per table and side to move, named "k" + the letters of the table's White
// men + "k" + the letters of its Black men, the letters in the order q, r, b, n, p, and
// ".nbw" for White to move or ".nbb" for Black to move: "kqk.nbw", "krkp.nbb",
// "kqkrr.nbw". Tables of 3 to 6 men are looked for. The compressed form ".emd" is not
// read. A file holds 64^men little-endian signed 16-bit values, nothing else: a file of
// any other size is damaged. A value is the value for the side to move: 0 a draw, 1 to
// 32766 a win (higher the nearer the mate), -1 to -32766 a loss, 32767 no value; other
// values read as 32767.
//
// Index of a position: its men are taken in the order White's king, White's men by kind
// (pawns first, within a kind in list order), Black's king, Black's men by kind; with
// s1 ... sn their squares (each mirrored top to bottom, s ^ 56, when the colours are
// exchanged), the index is ((s1 * 64 + s2) * 64 + ...) * 64 + sn, and its value is the
// 16-bit value at byte offset 2 * index of the file. The tables hold no en-passant
// rights: a position whose en-passant capture is open to a pawn of the side to move,
// or whose en-passant square is on neither the third nor the sixth rank, is not covered
// (index TB_NOT_COVERED); an en-passant square that no pawn can use is ignored.

const int TB_NO_VALUE = 32767;
const int TB_MAX_VALUE = 32766;
const int TB_KINDS = 5;                 // pawn, knight, bishop, rook, queen
const int TB_COUNTERS = 2 * TB_KINDS;   // White's five counts, then Black's
const int TB_LIST_SIZE = 16;
const int TB_KING_ENTRY = 15;
const int TB_ENTRIES_PER_KIND = 3;
const unsigned TB_NO_EN_PASSANT = 127;
const uint64_t TB_NOT_COVERED = UINT64_MAX;

// The cache: entries of TB_CACHE_ENTRY_SIZE bytes, each one block of TB_BLOCK_SIZE bytes
// of a file followed by the entry's header (which table, side and block it holds).
const unsigned long TB_CACHE_SIZE = 4227136;
const int TB_CACHE_ENTRY_SIZE = 8260;
const int TB_BLOCK_SIZE = 8192;

// Index function of one table: White's list, Black's list (as the table sees the
// colours), the en-passant square (TB_NO_EN_PASSANT for none) and the inversion flag.
typedef uint64_t (*TbIndexFunction)(const unsigned* white, const unsigned* black, unsigned enPassant,
                                    int invert);

// Forgets the tables found before and the cache, then registers the table files found in
// the listed directories (separated as TABLEBASE_PATH_SEPARATORS in frontend/Platform.h says).
// Returns the largest number of men among the tables found, 0 for none. A table file that
// cannot be opened (one the engine may not read, say) or that is no regular file is passed
// over as missing. An opened table file of the wrong size, or one whose read fails, ends the
// program with status 1 after a message beginning "*** ".
int IInitializeTb(const char* directories);

// Closes the open table files, takes the block of `size` bytes as the cache (size / 8260
// entries), empties it and opens the registered files for the probes. Returns 1 when the
// cache has at least one entry. The block stays the caller's memory; it must last until the
// next IInitializeTb or FTbSetCacheSize.
int FTbSetCacheSize(void* block, unsigned long size);
void VTbCloseFiles();
void VTbClearCache();

// 0 when no table is registered for the material of the ten counts; the table number
// when one is, negative when the table holds the material with the colours exchanged.
int IDescFindFromCounters(const int* counters);

// Non-zero when a file of the table for that side to move (0 White, 1 Black) is registered.
int FRegisteredFun(int table, int side);

// The index function of the table for that side (one that covers nothing for a table
// number that is not registered).
TbIndexFunction PfnIndCalcFun(int table, int side);

// The value of the position with that index, through the cache: TB_NO_VALUE when the
// file is missing, there is no cache, the read fails or the index lies outside the table.
int L_TbtProbeTable(int table, int side, uint64_t index);
