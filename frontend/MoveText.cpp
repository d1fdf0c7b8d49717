// Move text: coordinate notation out and in, and Standard Algebraic Notation in.
// The readers never build a move themselves: they take a generated move that the
// text matches, make it, and keep it only when it is legal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/Board.h"
#include "frontend/Parser.h"
#include "search/Game.h"

namespace {

const char PRINTED_PROMOTIONS[] = "qrbn";  // promotion values 1 to 4
const char READ_PROMOTIONS[] = "QRBN";

// A move code as the 16 bits it holds.
unsigned codeBits(int move) { return static_cast<uint16_t>(move); }

// Promotion value 1 to 4 of a capital letter, 0 for any other character.
int promotionOf(char c) {
  const char* found = c != '\0' ? strchr(READ_PROMOTIONS, c) : nullptr;
  return found != nullptr ? static_cast<int>(found - READ_PROMOTIONS) + 1 : 0;
}

// Makes a generated move and keeps it when it is legal, recording it in the game.
int playIfLegal(Move move) {
  UNDO undo = B.doMove(move);
  if (B.legalPosition()) {
    G.logMove(move, undo);
    return 1;
  }
  B.undoMove(move, undo);
  return 0;
}

// Explains a refused move: the wanted code and every generated move with its legality.
void reportImpossible(const char* text, int wanted, const Move* moves, const Move* end) {
  printf("Illegal move (impossible move): %s\n", text);
  printf("Also known as: %d\n", wanted);
  for (const Move* m = moves; m < end; m++) {
    UNDO undo = B.doMove(*m);
    printf(B.legalPosition() ? "tried move: %d\n" : "tried Illegal move: %d\n", *m);
    B.undoMove(*m, undo);
  }
}

// SAN squares and pieces; -1 (or 0 for a piece) when the character is none.
int sanFile(char c) { return c >= 'a' && c <= 'h' ? c - 'a' : -1; }
int sanRow(char c) { return c >= '1' && c <= '8' ? '8' - c : -1; }
int sanPiece(char c) {
  switch (c) {
    case 'R': return ROOK;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return EMPTY;
  }
}

// What a SAN text says: the bits of the code it gives (partial), the bits a
// generated code may hold freely (freeBits), and the piece type on the from square.
struct SanPattern {
  int partial = 0;
  int freeBits = 0;
  int piece = EMPTY;
};

enum SanReading { SAN_READ, SAN_OFF_BOARD, SAN_BAD_PROMOTION };

// Free-bit masks of the SAN forms; the comment names the bits each keeps fixed.
// Bit 15 is always free, so the castling and en-passant mark never decides a match.
const int FREE_FROM = 0xF03F;          // the to square
const int FREE_FROM_ROW = 0xF038;      // the from file and the to square
const int FREE_FROM_FILE = 0xF007;     // the from rank and the to square
const int FREE_NONE = 0xF000;          // the from and to squares
const int FREE_FROM_PROMOTE = 0x803F;  // the to square and the promotion
const int FREE_ROW_PROMOTE = 0x8038;   // the from file, the to square and the promotion
const int FREE_CASTLING = 0xFE38;      // the from file and the to file
const int SHORT_CASTLING = 0x0184;     // king from file e to file g
const int LONG_CASTLING = 0x0084;      // king from file e to file c

// Reads the text character by character into pattern; the first character outside
// its allowed set decides the refusal.
SanReading readSan(const char* text, SanPattern& pattern) {
  const int length = static_cast<int>(strlen(text));
  int from = 0;
  int to = 0;
  int promotion = 0;
  auto target = [&](int at) {
    const int file = sanFile(text[at]);
    if (file < 0) return false;
    const int row = sanRow(text[at + 1]);
    if (row < 0) return false;
    to = file + 8 * row;
    return true;
  };
  auto promotionAt = [&](int at) {
    promotion = promotionOf(text[at]);
    return promotion != 0;
  };
  // One character of the from square: a rank adds its row and leaves the bits in
  // rankFree free, a file adds its file and leaves the from rank free. False when
  // the character is neither.
  auto fromPart = [&](char c, int rankFree) {
    if (sanRow(c) >= 0) {
      from += 8 * sanRow(c);
      pattern.freeBits = rankFree;
    } else if (sanFile(c) >= 0) {
      from += sanFile(c);
      pattern.freeBits = FREE_FROM_ROW;
    } else {
      return false;
    }
    return true;
  };

  if (text[0] == 'O') {
    if (length != 3 && length != 5) return SAN_READ;  // matches nothing
    pattern.piece = KING;
    pattern.freeBits = FREE_CASTLING;
    pattern.partial = length == 3 ? SHORT_CASTLING : LONG_CASTLING;
    return SAN_READ;
  }
  switch (length) {
    case 2:  // pawn push: e4
      pattern.piece = PAWN;
      pattern.freeBits = FREE_FROM;
      if (!target(0)) return SAN_OFF_BOARD;
      break;
    case 3:  // piece move: Nf3
      pattern.piece = sanPiece(text[0]);
      pattern.freeBits = FREE_FROM;
      if (!target(1)) return SAN_OFF_BOARD;
      break;
    case 4:
      if (text[2] == '=') {  // promotion: e8=Q
        pattern.piece = PAWN;
        pattern.freeBits = FREE_FROM_PROMOTE;
        if (!target(0)) return SAN_OFF_BOARD;
        if (!promotionAt(3)) return SAN_BAD_PROMOTION;
        break;
      }
      // exd5, Nxf3, Nbd2, N1f3
      if (sanPiece(text[0]) != EMPTY) {
        pattern.piece = sanPiece(text[0]);
        pattern.freeBits = FREE_FROM;
      } else if (sanFile(text[0]) >= 0) {
        pattern.piece = PAWN;
        pattern.freeBits = FREE_FROM_ROW;
        from = sanFile(text[0]);
      } else {
        return SAN_OFF_BOARD;
      }
      if (!fromPart(text[1], FREE_FROM_FILE) && text[1] != 'x') return SAN_OFF_BOARD;
      if (!target(2)) return SAN_OFF_BOARD;
      break;
    case 5:  // Nbxd2, N1xd2, Ng1f3
      pattern.piece = sanPiece(text[0]);
      if (pattern.piece == EMPTY) return SAN_OFF_BOARD;
      if (!fromPart(text[1], FREE_FROM_FILE)) return SAN_OFF_BOARD;
      if (!fromPart(text[2], FREE_NONE) && text[2] != 'x') return SAN_OFF_BOARD;
      if (!target(3)) return SAN_OFF_BOARD;
      break;
    case 6:
      if (text[4] == '=') {  // capture with promotion: exd8=Q
        pattern.piece = PAWN;
        pattern.freeBits = FREE_ROW_PROMOTE;
        from = sanFile(text[0]);
        if (from < 0 || !target(2)) return SAN_OFF_BOARD;
        if (!promotionAt(5)) return SAN_BAD_PROMOTION;
        break;
      }
      // piece with its full from square: Ng1xf3
      pattern.piece = sanPiece(text[0]);
      pattern.freeBits = FREE_NONE;
      if (pattern.piece == EMPTY || !target(1)) return SAN_OFF_BOARD;
      from = to;
      if (!target(4)) return SAN_OFF_BOARD;
      break;
    default:  // matches nothing
      return SAN_READ;
  }
  pattern.partial = from + 64 * to + 4096 * promotion;
  return SAN_READ;
}

bool matches(Move move, const SanPattern& pattern) {
  const unsigned code = codeBits(move);
  return ((code & codeBits(pattern.freeBits)) | codeBits(pattern.partial)) == code &&
         abs(B.pieceOnBoard(code & 63)) == pattern.piece;
}

}  // namespace

void Parser::printMove(short move) {
  const int code = static_cast<int>(codeBits(move));
  printf("%c%d%c%d", 'a' + (code & 7), 8 - ((code >> 3) & 7), 'a' + ((code >> 6) & 7), 8 - ((code >> 9) & 7));
  const int promotion = (code >> 12) & 7;
  if (promotion >= 1 && promotion <= 4) putchar(PRINTED_PROMOTIONS[promotion - 1]);
}

int Parser::parseMove(const char* text) {
  const size_t length = strlen(text);
  if (length != 4 && length != 5) {
    printf("Illegal move (ill formatted): %s\n", text);
    return 0;
  }
  const bool onBoard = text[0] >= 'A' && text[0] <= 'H' && text[1] >= '1' && text[1] <= '8' &&
                       text[2] >= 'A' && text[2] <= 'H' && text[3] >= '1' && text[3] <= '8';
  if (!onBoard) {
    printf("Illegal move (move not on the board): %s\n", text);
    return 0;
  }
  const int promotion = promotionOf(text[4]);
  if (length == 5 && promotion == 0) {
    printf("Illegal move (Illegal Promotion): %s\n", text);
    return 0;
  }
  const int from = (text[0] - 'A') + 8 * ('8' - text[1]);
  const int to = (text[2] - 'A') + 8 * ('8' - text[3]);
  const int wanted = from + 64 * to + 4096 * promotion;

  Move moves[MAX_MOVES];
  Move* end = B.getMoveList(moves);
  for (Move* m = moves; m < end; m++) {
    if ((codeBits(*m) & ~codeBits(MOVE_SPECIAL)) != codeBits(wanted)) continue;
    if (playIfLegal(*m)) return 1;
    printf("Illegal move (Check): %s\n", text);
    return 0;
  }
  reportImpossible(text, wanted, moves, end);
  return 0;
}

int Parser::parseSanMove(const char* text) {
  SanPattern pattern;
  switch (readSan(text, pattern)) {
    case SAN_OFF_BOARD:
      printf("Illegal move (move not on the board): %s\n", text);
      return 0;
    case SAN_BAD_PROMOTION:
      printf("Illegal move (Illegal Promotion): %s\n", text);
      return 0;
    case SAN_READ:
      break;
  }
  Move moves[MAX_MOVES];
  Move* end = B.getMoveList(moves);
  for (Move* m = moves; m < end; m++)
    if (matches(*m, pattern) && playIfLegal(*m)) return *m;
  reportImpossible(text, pattern.partial, moves, end);
  return 0;
}

void Parser::prepareSan(char* text) { text[strcspn(text, "+#!?")] = '\0'; }
