#pragma once
// Helpers shared by the board's tests: table set-up, move text, whole-board comparison and
// the board's invariants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/HashTable.h"
#include "board/Tables.h"

namespace boardtest {

inline const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline const char* const KIWIPETE_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Fills the lookup tables and draws the keys, once per test program.
inline void prepareTables() {
  static bool ready = false;
  if (ready) return;
  precalculateBitboards();
  H.initHash();
  ready = true;
}

inline int squareOf(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

// Coordinate text of a move: e2e4, e7e8q; the special bit is not shown.
inline std::string moveText(short move) {
  static const char promotionLetters[] = " qrbn";
  const int from = moveFrom(move), to = moveTo(move), promotion = movePromotion(move);
  std::string text = {char('a' + from % 8), char('8' - from / 8), char('a' + to % 8), char('8' - to / 8)};
  if (promotion) text += promotionLetters[promotion];
  return text;
}

// Generator output as one text: "e2e4 d2d4 ...".
inline std::string listText(const short* begin, const short* end) {
  std::string text;
  for (const short* m = begin; m != end; ++m) text += (text.empty() ? "" : " ") + moveText(*m);
  return text;
}

inline std::string moveListText(const Board& b) {
  short moves[MAX_MOVES];
  return listText(moves, b.getMoveList(moves));
}

inline std::vector<short> moveList(const Board& b) {
  short moves[MAX_MOVES];
  return std::vector<short>(moves, b.getMoveList(moves));
}

// The generated move with this text; fails the test when there is none.
inline short findMove(const Board& b, const std::string& text) {
  for (short m : moveList(b))
    if (moveText(m) == text) return m;
  ADD_FAILURE() << "no move " << text;
  return 0;
}

// Plays a line of coordinate moves, each checked for legality.
inline void playLine(Board& b, const std::vector<std::string>& line) {
  for (const std::string& text : line) {
    const short m = findMove(b, text);
    b.doMove(m);
    ASSERT_TRUE(b.legalPosition()) << text;
  }
}

// The key that a fresh set-up gives the board's position.
inline uint64_t setupKeyOf(const Board& b) {
  char fen[82];
  b.toFen(fen);
  static Board fresh;
  fresh.setupBoard(fen);
  return fresh.HashKey;
}

// Every member that make and unmake must bring back, and the current key history entry.
inline void expectSameBoard(const Board& a, const Board& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.HashKey, b.HashKey);
  EXPECT_EQ(a.Occupied, b.Occupied);
  EXPECT_EQ(a.OccupiedR90, b.OccupiedR90);
  EXPECT_EQ(a.OccupiedRU45, b.OccupiedRU45);
  EXPECT_EQ(a.OccupiedRD45, b.OccupiedRD45);
  EXPECT_EQ(a.BlackKnights, b.BlackKnights);
  EXPECT_EQ(a.WhiteKnights, b.WhiteKnights);
  EXPECT_EQ(a.BlackBishops, b.BlackBishops);
  EXPECT_EQ(a.WhiteBishops, b.WhiteBishops);
  EXPECT_EQ(a.BlackQueens, b.BlackQueens);
  EXPECT_EQ(a.WhiteQueens, b.WhiteQueens);
  EXPECT_EQ(a.BlackPieces, b.BlackPieces);
  EXPECT_EQ(a.WhitePieces, b.WhitePieces);
  EXPECT_EQ(a.BlackPawns, b.BlackPawns);
  EXPECT_EQ(a.WhitePawns, b.WhitePawns);
  EXPECT_EQ(a.BlackRooks, b.BlackRooks);
  EXPECT_EQ(a.WhiteRooks, b.WhiteRooks);
  EXPECT_EQ(a.BlackKing, b.BlackKing);
  EXPECT_EQ(a.WhiteKing, b.WhiteKing);
  EXPECT_EQ(0, memcmp(a.Squares, b.Squares, sizeof a.Squares));
  EXPECT_EQ(a.EnPassant, b.EnPassant);
  EXPECT_EQ(a.Castling, b.Castling);
  EXPECT_EQ(a.Side, b.Side);
  EXPECT_EQ(a.FiftyMoves, b.FiftyMoves);
  EXPECT_EQ(a.WhiteScore, b.WhiteScore);
  EXPECT_EQ(a.BlackScore, b.BlackScore);
  EXPECT_EQ(a.HistoryIndex, b.HistoryIndex);
  EXPECT_EQ(a.WhiteKingSquare, b.WhiteKingSquare);
  EXPECT_EQ(a.BlackKingSquare, b.BlackKingSquare);
  EXPECT_EQ(a.KeyHistory[a.HistoryIndex], b.KeyHistory[b.HistoryIndex]);
}

// The board's invariants: square array and bitboards agree, the colour and occupancy boards
// are unions, the rotated boards are rotations, sums and king squares are right, the history
// index is in range and holds the key. A set-up may give a colour two kings: the king square
// then follows the one read last, and the other may stand anywhere, so the king checks are
// made only for lines set up with at most one king of each colour.
inline int oneKingEach(const Board& b) {
  return __builtin_popcountll(b.WhiteKing) <= 1 && __builtin_popcountll(b.BlackKing) <= 1;
}

inline void expectConsistent(const Board& b, const std::string& where, bool kingsChecked = true) {
  SCOPED_TRACE(where);
  const Bitboard* boards[13] = {&b.BlackKing,  &b.BlackQueens,  &b.BlackBishops, &b.BlackKnights, &b.BlackRooks,
                                &b.BlackPawns, nullptr,         &b.WhitePawns,   &b.WhiteRooks,   &b.WhiteKnights,
                                &b.WhiteBishops, &b.WhiteQueens, &b.WhiteKing};
  Bitboard fromSquares[13] = {};
  int whiteScore = 0, blackScore = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = b.Squares[s];
    ASSERT_GE(code, -6) << "square " << s;
    ASSERT_LE(code, 6) << "square " << s;
    fromSquares[code + 6] |= (Bitboard)1 << s;
    if (code > 0) whiteScore += Score[code][s];
    if (code < 0) blackScore += Score[7 - code][s];
  }
  // A colour has at most one king; when it has one, the king square is its square.
  if (kingsChecked) {
    EXPECT_TRUE(oneKingEach(b));
    if (b.WhiteKing) {
      EXPECT_EQ(b.WhiteKing, (Bitboard)1 << b.WhiteKingSquare);
    }
    if (b.BlackKing) {
      EXPECT_EQ(b.BlackKing, (Bitboard)1 << b.BlackKingSquare);
    }
  }
  Bitboard white = 0, black = 0;
  for (int code = -6; code <= 6; ++code) {
    if (code == 0) continue;
    EXPECT_EQ(fromSquares[code + 6], *boards[code + 6]) << "piece " << code;
    (code > 0 ? white : black) |= fromSquares[code + 6];
  }
  EXPECT_EQ(white, b.WhitePieces);
  EXPECT_EQ(black, b.BlackPieces);
  EXPECT_EQ(white | black, b.Occupied);
  EXPECT_EQ(b.rotateR90(b.Occupied), b.OccupiedR90);
  EXPECT_EQ(b.rotateUp45(b.Occupied), b.OccupiedRU45);
  EXPECT_EQ(b.rotateDown45(b.Occupied), b.OccupiedRD45);
  EXPECT_EQ(whiteScore, b.WhiteScore);
  EXPECT_EQ(blackScore, b.BlackScore);
  EXPECT_TRUE(b.Side == WHITE || b.Side == BLACK);
  EXPECT_GE(b.Castling, 0);
  EXPECT_LE(b.Castling, 15);
  EXPECT_TRUE(b.EnPassant == -1 || (b.EnPassant >= 0 && b.EnPassant < 64));
  EXPECT_GE(b.WhiteKingSquare, 0);
  EXPECT_LT(b.WhiteKingSquare, 64);
  EXPECT_GE(b.BlackKingSquare, 0);
  EXPECT_LT(b.BlackKingSquare, 64);
  ASSERT_GE(b.HistoryIndex, 0);
  ASSERT_LT(b.HistoryIndex, KEY_HISTORY_SIZE);
  EXPECT_EQ(b.KeyHistory[b.HistoryIndex], b.HashKey);
}

// Test fixture: tables ready, the global board B set up from a FEN per test.
class BoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepareTables(); }
  void setup(const char* fen) { B.setupBoard(fen); }
};

}  // namespace boardtest
