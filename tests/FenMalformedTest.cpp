// Set-up from text that is no proper FEN: it must stay inside the text and the square array
// and leave a board that moves can be made on.
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

// The text in a heap block of exactly its length plus the terminator, so that reading past
// the end is caught by the address sanitizer.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

// Makes and takes back every move of the three generators, depth plies deep, checking the
// board after every make and that every unmake restores it.
void walk(Board& b, int depth, const std::string& where, bool kingsChecked) {
  if (depth == 0) return;
  short lists[3][MAX_MOVES];
  short* ends[3] = {b.getMoveList(lists[0]), b.getCaptureList(lists[1]), b.getOutOfCheck(lists[2])};
  const Board before = b;
  for (int g = 0; g < 3; ++g) {
    for (short* m = lists[g]; m != ends[g]; ++m) {
      const UNDO undo = b.doMove(*m);
      expectConsistent(b, where + " after " + moveText(*m), kingsChecked);
      if (g == 0) walk(b, depth - 1, where + " " + moveText(*m), kingsChecked);
      b.legalPosition();
      b.checkDraw();
      b.undoMove(*m, undo);
      expectSameBoard(before, b, where + " undo " + moveText(*m));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

class FenMalformedTest : public BoardTest {};

TEST_F(FenMalformedTest, BadTextsLeaveAUsableBoard) {
  const char* const texts[] = {
      "",
      " ",
      "w",
      "8/8/8",
      "8/8/8/8/8/8/8/8/8/8 w - - 0 1",
      "9/8/8/8/8/8/8/8 w - - 0 1",
      "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRKQ w KQkq - 0 1",
      "rnbqkbn/ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "0000/8/8/8/8/8/8/8 w",
      "!!!!/###/8/8/8/8/8/8 w",
      "\x01\x02\x7f/8/8/8/8/8/8/8 w",
      "\xff\xfe\x80\xc3\xa9/8/8/8/8/8/8/8 w",
      "rnbqkbnrpppppppp8888PPPPPPPPRNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq a0",
      "////////",
      "        ",
      "8/8/8/8/8/8/8/8 w KQkq e6 0 1",
      "KKKKKKKK/kkkkkkkk/QQQQQQQQ/qqqqqqqq/8/8/8/8 w KQkq - 0 1",
      "pppppppp/8/8/8/8/8/8/PPPPPPPP w - - 0 1",
      "PPPPPPPP/8/8/8/8/8/8/pppppppp b - - 0 1",
      "K7/8/8/8/8/8/8/k6R w - - 0 1",
      "4k3/8/8/8/8/8/8/r3K2R b K - 0 1",
      "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1 trailing words here",
      "QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQQ w - - 0 1",
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/qqqqqqqq/k1K5 w - - 0 1",  // sums past 16 bits
      "8/8/8/8/8/8/8/8 b",
      "k/////// w - -",
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq c",
  };
  for (const char* text : texts) {
    for (int previousSide : {WHITE, BLACK}) {
      setup(previousSide == WHITE ? START_FEN : "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
      auto copy = exactCopy(text);
      B.setupBoard(copy.get());
      const bool kingsChecked = oneKingEach(B);
      expectConsistent(B, text, kingsChecked);
      walk(B, 2, text, kingsChecked);
      ASSERT_FALSE(HasFatalFailure()) << text;
    }
  }
}

TEST_F(FenMalformedTest, RowsAndFilesAreClipped) {
  setup("rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRKQ w KQkq - 0 1");
  char fen[82];
  B.toFen(fen);
  EXPECT_STREQ(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

  setup("8/8/8");  // the missing rows stay empty, the side stays, no rights
  EXPECT_EQ(B.Occupied, 0u);
  EXPECT_EQ(B.Castling, 0);
  EXPECT_EQ(B.Side, WHITE);

  setup("rnbqkbn/ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");  // short rows: the rest is empty
  B.toFen(fen);
  EXPECT_STREQ(fen, "rnbqkbn1/ppp5/8/8/8/8/PPPPPPPP/RNBQKBNR w KQq -");
}

TEST_F(FenMalformedTest, EveryKingStaysAndTheLastReadIsTheKing) {
  setup("KKKKKKKK/kkkkkkkk/8/8/8/8/8/8 w - - 0 1");
  EXPECT_EQ(B.WhiteKing, 0xFFu);
  EXPECT_EQ(B.WhiteKingSquare, 7);
  EXPECT_EQ(B.BlackKing, 0xFFu << 8);
  EXPECT_EQ(B.BlackKingSquare, 15);
  char fen[82];
  B.toFen(fen);
  EXPECT_STREQ(fen, "KKKKKKKK/kkkkkkkk/8/8/8/8/8/8 w - -");

  // The other king moves without taking the king square, and its move is taken back whole.
  setup("7k/8/8/8/8/8/8/K6K w - -");
  EXPECT_EQ(B.WhiteKing, squareBit(56) | squareBit(63));
  EXPECT_EQ(B.WhiteKingSquare, 63);
  const Board before = B;
  for (const char* text : {"a1b1", "h1g1"}) {
    const short move = findMove(B, text);
    const UNDO undo = B.doMove(move);
    EXPECT_EQ(B.WhiteKingSquare, text[0] == 'h' ? 62 : 63) << text;
    B.undoMove(move, undo);
    expectSameBoard(before, B, text);
  }
}

// A side without a king moves only the pieces it has, is never in check and so may make
// every move it generates, whatever position stood before the set-up: here the pawn or the
// rook attacks the king's home square, where the start position's king stood.
TEST_F(FenMalformedTest, ASideWithoutAKingIsNeverInCheckAndMovesOnlyItsPieces) {
  const char* const earlier[] = {START_FEN, "7K/8/8/8/8/8/8/k7 w - - 0 1", "8/8/8/3k4/8/8/3K4/8 b - - 0 1"};
  const char* const kingless[] = {"4k3/8/8/8/8/8/3p4/R7 w K - 0 1", "4k3/8/8/8/8/8/8/8 w - - 0 1",
                                  "7K/3P4/8/8/8/8/8/r7 b - - 0 1", "4r3/8/8/8/8/8/8/8 w - - 0 1"};
  for (const char* before : earlier) {
    for (const char* text : kingless) {
      SCOPED_TRACE(std::string(before) + " then " + text);
      setup(before);
      setup(text);
      EXPECT_EQ(B.Side == WHITE ? B.WhiteKingSquare : B.BlackKingSquare, B.Side == WHITE ? E1 : E8);
      EXPECT_EQ(B.inCheck(), 0);
      short moves[MAX_MOVES];
      for (short* m = moves, *end = B.getMoveList(moves); m != end; ++m) {
        EXPECT_EQ(B.Squares[moveFrom(*m)] > 0, B.Side == WHITE) << moveText(*m);
        const UNDO undo = B.doMove(*m);
        EXPECT_EQ(B.legalPosition(), 1) << moveText(*m);
        EXPECT_EQ(B.oppInCheck(), 0) << moveText(*m);
        B.undoMove(*m, undo);
      }
    }
  }
}

TEST_F(FenMalformedTest, RightsNeedTheirKingAndRook) {
  struct Case {
    const char* fen;
    int castling;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", WHITE_SHORT | BLACK_LONG},
      {"4k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", WHITE_LONG | BLACK_SHORT},
      {"r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 0},
      {"R3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", WHITE_SHORT | BLACK_SHORT},
      {"8/8/8/8/8/8/8/8 w KQkq - 0 1", 0},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    EXPECT_EQ(B.Castling, c.castling) << c.fen;
    EXPECT_EQ(B.HashKey, setupKeyOf(B)) << c.fen;  // the key holds the rights kept
  }
  // Castling is not generated from a right whose rook is missing.
  setup("4k3/8/8/8/8/8/8/4K3 w K - 0 1");
  EXPECT_EQ(moveListText(B).find("e1g1"), std::string::npos);
}

TEST_F(FenMalformedTest, EnPassantSquareMustFollowADoublePush) {
  struct Case {
    const char* fen;
    int enPassant;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 44},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", 19},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", -1},  // wrong side to move
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", -1},    // no pawn in front
      {"rnbqkbnr/ppp1pppp/3N4/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", -1},  // square taken
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1", -1},  // wrong rank
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e", -1},       // cut after the file
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq i3 0 1", -1},
  };
  for (const Case& c : cases) {
    auto copy = exactCopy(c.fen);
    B.setupBoard(copy.get());
    EXPECT_EQ(B.EnPassant, c.enPassant) << c.fen;
    expectConsistent(B, c.fen);
  }
}

TEST_F(FenMalformedTest, TakingAKingClearsItsRights) {
  // Black to move may take the white king: the white rights go with it, so White is never
  // offered a castling of a piece that stands on e1 in the king's place.
  setup("4k3/8/8/8/8/8/8/r3K2R b K - 0 1");
  B.doMove(findMove(B, "a1e1"));
  EXPECT_EQ(B.Castling & (WHITE_SHORT | WHITE_LONG), 0);
  EXPECT_EQ(moveListText(B).find("e1g1"), std::string::npos);
  expectConsistent(B, "after the king is taken");
}

TEST_F(FenMalformedTest, RandomBytes) {
  std::mt19937 rng(20261216);
  const std::string fenAlphabet = "rnbqkpRNBQKP12345678/ wb-KQkqabcdefgh0 9";
  for (int round = 0; round < 20000; ++round) {
    const size_t length = rng() % 90;
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      const unsigned r = rng() % 4;
      text += r == 0 ? (char)(1 + rng() % 255) : fenAlphabet[rng() % fenAlphabet.size()];
    }
    auto copy = exactCopy(text);
    B.setupBoard(copy.get());
    const bool kingsChecked = oneKingEach(B);
    expectConsistent(B, "fuzz text: " + text, kingsChecked);
    // One random line of three moves, each made and checked.
    short moves[MAX_MOVES + 1];
    moves[MAX_MOVES] = 12345;
    UNDO undos[3];
    short line[3];
    int made = 0;
    const Board before = B;
    for (; made < 3; ++made) {
      short* end = B.getMoveList(moves);
      ASSERT_LE(end - moves, MAX_MOVES);
      if (end == moves) break;
      line[made] = moves[rng() % (end - moves)];
      undos[made] = B.doMove(line[made]);
      expectConsistent(B, "fuzz line: " + text, kingsChecked);
    }
    while (made > 0) {
      --made;
      B.undoMove(line[made], undos[made]);
    }
    expectSameBoard(before, B, "fuzz undo: " + text);
    ASSERT_EQ(moves[MAX_MOVES], 12345);
    ASSERT_FALSE(HasFailure()) << text;
  }
}

}  // namespace
