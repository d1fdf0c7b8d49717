#pragma once
#include <cstdint>

#include "board/Board.h"

// The number of leaves of the legal move tree of the board's position, depth plies deep.
// Moves are generated pseudo-legally, made, kept when the position is legal, and taken back.
inline uint64_t perftCount(Board& board, int depth) {
  if (depth <= 0) return 1;
  short moves[MAX_MOVES];
  short* const end = board.getMoveList(moves);
  uint64_t leaves = 0;
  for (short* m = moves; m != end; ++m) {
    const UNDO undo = board.doMove(*m);
    if (board.legalPosition()) leaves += depth == 1 ? 1 : perftCount(board, depth - 1);
    board.undoMove(*m, undo);
  }
  return leaves;
}
