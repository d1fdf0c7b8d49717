/*
 * Turns a FEN piece letter into a signed piece code, with White pieces positive and Black pieces
 * negative.
 */
#include "board/Utils.h"

#include "board/Board.h"

int8_t charToPiece(char c) {
  switch (c) {
    case 'P': return PAWN;
    case 'R': return ROOK;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'Q': return QUEEN;
    case 'K': return KING;
    case 'p': return -PAWN;
    case 'r': return -ROOK;
    case 'n': return -KNIGHT;
    case 'b': return -BISHOP;
    case 'q': return -QUEEN;
    case 'k': return -KING;
    // Any other letter, digit or slash gives EMPTY.
    default: return EMPTY;
  }
}
