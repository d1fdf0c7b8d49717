#pragma once
#include <cstdint>

// A set of squares: bit n stands for square n (a8 = 0, h8 = 7, a1 = 56, h1 = 63).
typedef uint64_t Bitboard;

// Index tables of the three rotated occupancy layouts.
// R90: file-major, byte f is file f with rank 1 in its lowest bit.
// RU45: the a1-h8 diagonals one after another, starting at a8, each from its lower-left end.
// RD45: the a8-h1 diagonals one after another, starting at h8, each from its upper-left end.
extern const int RR90[64];   // square at each bit of the R90 layout
extern const int IRR90[64];  // bit of each square in the R90 layout
extern const int RU45[64];   // square at each bit of the RU45 layout
extern const int RD45[64];   // square at each bit of the RD45 layout
extern int IRU45[64];        // bit of each square in the RU45 layout
extern int IRD45[64];        // bit of each square in the RD45 layout

extern const int DiagonalUpStart[64];     // first RU45 bit of the a1-h8 diagonal through a square
extern const int DiagonalDownStart[64];   // first RD45 bit of the a8-h1 diagonal through a square
extern const int DiagonalLengthUp[64];    // squares on the a1-h8 diagonal through a square
extern const int DiagonalLengthDown[64];  // squares on the a8-h1 diagonal through a square

// Promotion field of a move (1 queen, 2 rook, 3 bishop, 4 knight) to the piece code.
extern const int PromotedPiece[5];

// Material plus placement of a piece on a square: row code for a white piece,
// row 7 - code for a black one (rows 0, 6, 7 and 13 are all zero).
extern int16_t Score[14][64];
const int BLACK_ROW_OFFSET = 7;  // a black piece with code -p uses Score row 7 + p

// Sliding attacks along one line, indexed by square and the line's occupancy.
extern Bitboard RowMask255[64][256];
extern Bitboard ColumnMask255[64][256];
extern Bitboard DiagonalUpMask255[64][256];
extern Bitboard DiagonalDownMask255[64][256];
extern Bitboard DiagonalUpMask[64];    // low bits holding the a1-h8 diagonal's occupancy after the shift
extern Bitboard DiagonalDownMask[64];  // the same for the a8-h1 diagonal
extern int DiagonalUpMobility[64][256];    // number of squares in DiagonalUpMask255
extern int DiagonalDownMobility[64][256];  // number of squares in DiagonalDownMask255

extern Bitboard KnightMask[64];
extern Bitboard KingMask[64];
extern Bitboard WhitePawnAttackMask[64];
extern Bitboard BlackPawnAttackMask[64];

// One bit of a square in each rotated layout, and its complement.
extern Bitboard MRR90[64];
extern Bitboard MRU45[64];
extern Bitboard MRD45[64];
extern Bitboard MIRR90[64];
extern Bitboard MIRU45[64];
extern Bitboard MIRD45[64];

// Castling rook's from and to squares: entry 4 * layout + kind, kinds 0 White short,
// 1 White long, 2 Black short, 3 Black long; layouts 0 ordinary, 1 RU45, 2 R90, 3 RD45.
extern Bitboard CastleMask[16];

// Pawn-structure and king-safety masks of the evaluation.
extern Bitboard FullColumn[8];
extern Bitboard Near[64];
extern Bitboard WFreePawn[64];
extern Bitboard BFreePawn[64];
extern Bitboard WConnectedPawn[64];
extern Bitboard BConnectedPawn[64];
extern Bitboard WhiteSquares;  // even-numbered squares: files a, c, e, g
extern Bitboard BlackSquares;  // odd-numbered squares: files b, d, f, h

// Fills every computed table; called once at start-up before keys, positions and searches.
void precalculateBitboards();

// Debugging aid: prints a set of squares as eight lines of 0 and 1, rank 8 first.
void displayBB(Bitboard b);
