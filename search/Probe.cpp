#include <cstdio>
#include <cstdlib>

#include "board/Board.h"
#include "frontend/Settings.h"
#include "search/Computer.h"
#include "search/Tablebase.h"

namespace {

// The tablebase code's best win, 32766, becomes 30000 - ply, the score of a mate at that ply.
const int TB_SCORE_SHIFT = TB_MAX_VALUE - SCORE_MATE;

// A square as the tablebase code numbers it: the board mirrored left to right.
inline unsigned tablebaseSquare(int square) { return static_cast<unsigned>(63 - square); }

// Counts the men of one kind and lists their squares from entry `first` on, lowest
// board square first. A fourth man of a kind spills into the next kind's first entry
// (which that kind overwrites when it has men); nothing is written past the list.
int listMen(Bitboard men, unsigned* list, int first) {
  int count = 0;
  for (; men; men &= men - 1, count++) {
    if (first + count < TB_LIST_SIZE) list[first + count] = tablebaseSquare(__builtin_ctzll(men));
  }
  return count;
}

}  // namespace

// Starts the tablebase code on the directory list of the settings file and gives it
// its cache, which is allocated once and kept for the whole run.
int Board::InitializeTB() {
  static void* cache = nullptr;
  printf("Checking for Tablebase Files\n");
  const int men = IInitializeTb(VAR_TB_DIR);
  if (men == 0) {
    printf("No Tablebases found in %s\n", VAR_TB_DIR);
    return 0;
  }
  if (cache == nullptr) cache = malloc(TB_CACHE_SIZE);
  if (cache == nullptr) {
    printf("Not Enough memory for EGTBs!\n");
    return 0;
  }
  printf("Including %d-man Endgame Table Bases\n", men);
  FTbSetCacheSize(cache, TB_CACHE_SIZE);
  return men;
}

// 1 with the tables' value of the position on the search's scale in *score, else 0.
int Board::EGTBProbe(int ply, int* score) {
  const Bitboard* const kinds[2][TB_KINDS] = {
      {&WhitePawns, &WhiteKnights, &WhiteBishops, &WhiteRooks, &WhiteQueens},
      {&BlackPawns, &BlackKnights, &BlackBishops, &BlackRooks, &BlackQueens}};
  int counters[TB_COUNTERS];
  unsigned lists[2][TB_LIST_SIZE] = {};
  for (int colour = 0; colour < 2; colour++) {
    for (int kind = 0; kind < TB_KINDS; kind++)
      counters[colour * TB_KINDS + kind] = listMen(*kinds[colour][kind], lists[colour], TB_ENTRIES_PER_KIND * kind);
  }
  int table = IDescFindFromCounters(counters);
  if (table == 0) return 0;
  lists[WHITE][TB_KING_ENTRY] = tablebaseSquare(WhiteKingSquare);
  lists[BLACK][TB_KING_ENTRY] = tablebaseSquare(BlackKingSquare);

  int side = Side;
  int invert = 0;
  const unsigned* first = lists[WHITE];
  const unsigned* second = lists[BLACK];
  if (table < 0) {  // the table holds this material with the colours exchanged
    table = -table;
    side = 1 - Side;
    invert = 1;
    first = lists[BLACK];
    second = lists[WHITE];
  }
  if (!FRegisteredFun(table, side)) return 0;

  const unsigned enPassant = EnPassant == -1 ? TB_NO_EN_PASSANT : tablebaseSquare(EnPassant);
  const uint64_t index = PfnIndCalcFun(table, side)(first, second, enPassant, invert);
  const int value = L_TbtProbeTable(table, side, index);
  if (value == TB_NO_VALUE) return 0;
  if (value > 0)
    *score = value - ply - TB_SCORE_SHIFT;
  else if (value < 0)
    *score = value + ply + TB_SCORE_SHIFT;
  else
    *score = 0;
  return 1;
}
