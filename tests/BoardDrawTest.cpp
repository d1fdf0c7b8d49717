// Legality after a move, the draw tests and the result texts.
#include <string>
#include <vector>

#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

class BoardDrawTest : public BoardTest {};

const std::vector<std::string> KNIGHTS_OUT_AND_BACK = {"g1f3", "g8f6", "f3g1", "f6g8"};

TEST_F(BoardDrawTest, FiftyMoveRule) {
  setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  B.FiftyMoves = 99;
  EXPECT_EQ(B.checkDraw(), 0);
  EXPECT_EQ(B.checkHalfDraw(), 0);
  B.FiftyMoves = 100;
  EXPECT_EQ(B.checkDraw(), 1);
  EXPECT_EQ(B.checkHalfDraw(), 1);
  EXPECT_STREQ(B.checkResult(), "1/2-1/2 {50 moves rule}");
  // The counter rule wins over the material rule.
  setup("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
  B.FiftyMoves = 100;
  EXPECT_STREQ(B.checkResult(), "1/2-1/2 {50 moves rule}");
}

TEST_F(BoardDrawTest, InsufficientMaterial) {
  struct Case {
    const char* fen;
    int drawn;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},
      {"4kb2/8/8/8/8/8/8/4K1N1 w - - 0 1", 1},    // knight against bishop
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0},   // two knights
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0},      // rook
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 0},      // a pawn
      {"4kb2/8/8/8/8/8/8/2B1K3 b - - 0 1", 1},    // bishop against bishop
  };
  for (const Case& c : cases) {
    setup(c.fen);
    EXPECT_EQ(B.checkDraw(), c.drawn) << c.fen;
    EXPECT_EQ(B.checkHalfDraw(), c.drawn) << c.fen;
  }
  setup("4kb2/8/8/8/8/8/8/4K1N1 w - - 0 1");
  EXPECT_STREQ(B.checkResult(), "1/2-1/2 {insufficient material}");
}

TEST_F(BoardDrawTest, RepetitionOfTheSetUpPosition) {
  setup(START_FEN);
  playLine(B, KNIGHTS_OUT_AND_BACK);
  EXPECT_EQ(B.FiftyMoves, 4);
  EXPECT_EQ(B.checkHalfDraw(), 1);
  EXPECT_EQ(B.checkDraw(), 0);
  playLine(B, KNIGHTS_OUT_AND_BACK);
  EXPECT_EQ(B.FiftyMoves, 8);
  EXPECT_EQ(B.checkDraw(), 1);
  EXPECT_STREQ(B.checkResult(), "1/2-1/2 {Draw by repetition}");
}

// Single steps: after a double push the en-passant square is part of the key.
TEST_F(BoardDrawTest, RepetitionCountsThePositionAfterAPawnMove) {
  setup(START_FEN);
  playLine(B, {"e2e3", "e7e6"});
  playLine(B, KNIGHTS_OUT_AND_BACK);
  EXPECT_EQ(B.checkHalfDraw(), 1);
  EXPECT_EQ(B.checkDraw(), 0);
  playLine(B, KNIGHTS_OUT_AND_BACK);
  EXPECT_EQ(B.checkDraw(), 1);
  // The positions before the pawn move are never compared.
  setup(START_FEN);
  playLine(B, KNIGHTS_OUT_AND_BACK);
  playLine(B, {"e2e3", "e7e6"});
  playLine(B, KNIGHTS_OUT_AND_BACK);
  EXPECT_EQ(B.checkDraw(), 0);
}

TEST_F(BoardDrawTest, ShortCountersSkipTheHistory) {
  setup(START_FEN);
  playLine(B, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"});
  B.FiftyMoves = 7;
  EXPECT_EQ(B.checkDraw(), 0);
  EXPECT_EQ(B.checkHalfDraw(), 1);
  B.FiftyMoves = 3;
  EXPECT_EQ(B.checkHalfDraw(), 0);
}

TEST_F(BoardDrawTest, KeysAtAnOddDistanceAreNotCompared) {
  setup(START_FEN);
  playLine(B, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3"});
  for (int i = B.HistoryIndex - 1; i >= 0; i -= 2) B.KeyHistory[i] = B.HashKey;
  for (int i = B.HistoryIndex - 2; i >= 0; i -= 2) B.KeyHistory[i] = ~B.HashKey;
  EXPECT_EQ(B.checkDraw(), 0);
  EXPECT_EQ(B.checkHalfDraw(), 0);
}

TEST_F(BoardDrawTest, CastlingLegality) {
  struct Case {
    const char* fen;
    short move;
    int legal;
  };
  const Case cases[] = {
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_SHORT_CASTLE, 0},  // f1 attacked
      {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_SHORT_CASTLE, 0},  // g1 attacked
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_LONG_CASTLE, 1},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_LONG_CASTLE, 1},   // only b1 attacked
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_LONG_CASTLE, 0},    // d1 attacked
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", WHITE_LONG_CASTLE, 0},   // in check on e1
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", WHITE_SHORT_CASTLE, 0},
      {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", BLACK_SHORT_CASTLE, 0},
      {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", BLACK_LONG_CASTLE, 1},
      {"r3k2r/8/8/8/8/8/8/2R1K3 b kq - 0 1", BLACK_LONG_CASTLE, 0},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", BLACK_SHORT_CASTLE, 1},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const UNDO undo = B.doMove(c.move);
    EXPECT_EQ(B.legalPosition(), c.legal) << c.fen << " " << moveText(c.move);
    B.undoMove(c.move, undo);
  }
}

TEST_F(BoardDrawTest, MovesIntoCheckAreRefused) {
  setup("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  int legal = 0;
  for (short m : moveList(B)) {
    const UNDO undo = B.doMove(m);
    legal += B.legalPosition();
    B.undoMove(m, undo);
  }
  EXPECT_EQ(legal, 3);  // d1, f1 and the capture on e2
}

TEST_F(BoardDrawTest, MateAndStalemateTexts) {
  struct Case {
    const char* fen;
    const char* text;
  };
  const Case cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "1-0 {White mates}"},
      {"6k1/8/8/8/8/8/5PPP/3r2K1 w - - 0 1", "0-1 {Black Mates}"},
      {"8/8/8/8/8/5k2/5p2/5K2 w - - 0 1", "1/2-1/2 {Stalemate}"},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const Board before = B;
    EXPECT_STREQ(B.checkResult(), c.text) << c.fen;
    expectSameBoard(before, B, c.fen);
  }
}

// The text depends on the position alone: a castling made before a set-up does not count.
TEST_F(BoardDrawTest, TheResultAfterASetUpIgnoresAnEarlierCastling) {
  for (const char* castling : {"e1g1", "e1c1", ""}) {
    setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    if (*castling) B.doMove(findMove(B, castling));
    setup("PP2r3/PP6/PP6/PP5k/PP6/PP6/PP6/KP6 w - - 0 1");
    EXPECT_STREQ(B.checkResult(), "1/2-1/2 {Stalemate}") << castling;
    setup("6k1/8/8/8/8/8/5PPP/3r2K1 w - - 0 1");
    EXPECT_STREQ(B.checkResult(), "0-1 {Black Mates}") << castling;
  }
}

// A side without a king and without a move is stalemated, never mated, whatever king square
// the position before had: the pawn on d2 attacks e1, where the start position's king stood.
TEST_F(BoardDrawTest, ASideWithoutAKingIsStalematedWhateverStoodBefore) {
  for (const char* before : {START_FEN, "7K/8/8/8/8/8/8/k7 w - - 0 1"}) {
    setup(before);
    setup("4k3/8/8/8/8/4p3/3pP3/8 w - - 0 1");
    EXPECT_STREQ(B.checkResult(), "1/2-1/2 {Stalemate}") << before;
  }
}

}  // namespace
