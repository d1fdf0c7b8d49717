#pragma once
#include "board/Board.h"
#include "search/Computer.h"

// The static evaluation of the board's position, and the move ordering of the
// search together with the per-ply principal-variation and killer slots.

const int PLY_SLOTS = 64;  // plies 0 to 63 have a pv and a killer slot

// Ordering score levels.
const int HASH_MOVE_SCORE = 32000;
const int PV_MOVE_SCORE = 31000;
const int KILLER_MOVE_SCORE = 30000;
const int CAPTURE_BASE_SCORE = 25000;  // plus the MVV/LVA gain of a capture or promotion
const int HISTORY_SCALE_LIMIT = 20000;  // history maximum used without scaling

// Capture gain by [attacker kind][victim kind], kinds as piece codes without colour.
extern const int MVVLVA[7][7];

// Endgame king centralisation, both colours.
extern const int KingCenterBonus[64];
// King placement while the king's own side keeps its material; Black's table
// is White's turned top to bottom.
extern const int KingPenaltyW[64];
extern const int KingPenaltyB[64];

class Evaluator {
 public:
  Move pv[PLY_SLOTS];      // per ply: the move that last raised alpha inside the window
  Move killer[PLY_SLOTS];  // per ply: the move that last caused a cut-off
  long long hashMoveHits;  // hash moves found in a move list (wide: long ponder searches)

  // Static score of B for the side to move.
  short evaluate();
  // King placement and shelter of one side (0 White, 1 Black), from its own view.
  int evalKing(int side);
  // Men of one side, pawns and king included.
  int numAllPieces(int side);
  // Men of one side that are not pawns, king included.
  int numPieces(int side);
  // The larger of the signed row and file differences of two squares.
  int distanceCalc(int a, int b);

  // Scores the moves first..last-1 into out[0...] and returns their number.
  // Plies beyond the slots (the quiescence search passes 1024) use no slot.
  int scoreMoves(Move* first, Move* last, MOVESCORE* out, int ply, Move hashMove, HIST* hist);
  // Record a PV move or a killer at a ply; a ply beyond the slots records nothing.
  void recordPv(int ply, Move move);
  void recordKiller(int ply, Move move);
};

extern Evaluator Eval;
