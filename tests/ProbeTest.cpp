// The tablebase bridge: the start-up's messages and result, the position handed to the
// tablebase code (mirrored squares, lists, inversion, side, en passant) and the
// conversion of the tables' values to the search's scores.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/Board.h"
#include "frontend/Settings.h"
#include "search/Tablebase.h"
#include "tests/BoardTestSupport.h"
#include "tests/TablebaseTestSupport.h"

namespace {

using tbtest::indexOf;
using tbtest::TableDirectory;
using tbtest::tbSquare;

const int UNTOUCHED = -1234;

class ProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { boardtest::prepareTables(); }
  void TearDown() override {
    VAR_TB_DIR[0] = '\0';
    IInitializeTb("");  // no tables stay registered for later tests
  }

  // Runs the bridge's start-up on `directories`; returns its result and keeps its output.
  int initialize(const std::string& directories) {
    snprintf(VAR_TB_DIR, sizeof VAR_TB_DIR, "%s", directories.c_str());
    testing::internal::CaptureStdout();
    const int men = B.InitializeTB();
    output = testing::internal::GetCapturedStdout();
    return men;
  }

  // Probes the position of `fen` at `ply`: the bridge's result, the score in *score.
  int probe(const char* fen, int ply, int* score) {
    B.setupBoard(fen);
    *score = UNTOUCHED;
    return B.EGTBProbe(ply, score);
  }

  TableDirectory dir;
  std::string output;
};

// King and queen against king, White to move, kings on e1 and e8, the queen on a square of rank 1.
uint64_t kqkIndex(const char* queen) { return indexOf({tbSquare("e1"), tbSquare(queen), tbSquare("e8")}); }

TEST_F(ProbeTest, TheStartUpReportsTheLargestTables) {
  dir.writeTable("kqk.nbw", 3, {});
  dir.writeTable("kpkp.nbb", 4, {});
  EXPECT_EQ(4, initialize(dir.text()));
  EXPECT_EQ("Checking for Tablebase Files\nIncluding 4-man Endgame Table Bases\n", output);
}

TEST_F(ProbeTest, TheStartUpWithoutTablesSaysWhereItLooked) {
  const std::string list = dir.text() + ",elsewhere";
  EXPECT_EQ(0, initialize(list));
  EXPECT_EQ("Checking for Tablebase Files\nNo Tablebases found in " + list + "\n", output);
  int score;
  EXPECT_EQ(0, probe("4k3/8/8/8/8/8/8/3QK3 w - -", 1, &score));
  EXPECT_EQ(UNTOUCHED, score);
}

TEST_F(ProbeTest, KingSquaresAreMirroredLeftToRight) {
  EXPECT_EQ(3u, tbSquare("e1"));   // square 60
  EXPECT_EQ(59u, tbSquare("e8"));  // square 4
  EXPECT_EQ(4u, tbSquare("d1"));
  EXPECT_EQ(0u, tbSquare("h1"));
  EXPECT_EQ(7u, tbSquare("a1"));
  EXPECT_EQ(56u, tbSquare("h8"));
  EXPECT_EQ(63u, tbSquare("a8"));
  EXPECT_EQ(19u, tbSquare("e3"));  // square 44
  // The index of this position is made from exactly these numbers.
  dir.writeTable("kqk.nbw", 3, {{indexOf({3, 4, 59}), 32000}});
  initialize(dir.text());
  int score;
  EXPECT_EQ(1, probe("4k3/8/8/8/8/8/8/3QK3 w - -", 1, &score));
  EXPECT_EQ(32000 - 1 - 2766, score);
}

TEST_F(ProbeTest, TableValuesBecomeScoresAtTheirPly) {
  struct Case {
    const char* fen;
    const char* queen;
    int value;
    int ply;
    int found;
    int score;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/3QK3 w - -", "d1", 32766, 1, 1, 29999},
      {"4k3/8/8/8/8/8/8/2Q1K3 w - -", "c1", -32766, 1, 1, -29999},
      {"4k3/8/8/8/8/8/8/1Q2K3 w - -", "b1", 32700, 3, 1, 29931},
      {"4k3/8/8/8/8/8/8/Q3K3 w - -", "a1", 0, 5, 1, 0},
      {"4k3/8/8/8/8/8/8/4KQ2 w - -", "f1", 32767, 2, 0, UNTOUCHED},
      {"4k3/8/8/8/8/8/8/4K1Q1 w - -", "g1", 1, 10, 1, 1 - 10 - 2766},
      {"4k3/8/8/8/8/8/8/4K2Q w - -", "h1", -1, 10, 1, -1 + 10 + 2766},
  };
  std::map<uint64_t, int> values;
  for (const Case& c : cases) values[kqkIndex(c.queen)] = c.value;
  dir.writeTable("kqk.nbw", 3, values);
  ASSERT_EQ(3, initialize(dir.text()));
  for (const Case& c : cases) {
    int score;
    EXPECT_EQ(c.found, probe(c.fen, c.ply, &score)) << c.fen;
    EXPECT_EQ(c.score, score) << c.fen;
  }
}

// The queen Black's: the table holds the material with the queen White's, so the colours
// are exchanged: Black's list first, the ranks mirrored, and the board's Black to move is the
// table's White to move.
TEST_F(ProbeTest, TheColoursAreExchangedForTheWeakerSideFirst) {
  const uint64_t exchanged = indexOf({tbSquare("e8") ^ 56, tbSquare("d1") ^ 56, tbSquare("e1") ^ 56});
  EXPECT_EQ(indexOf({3, 60, 59}), exchanged);
  dir.writeTable("kqk.nbw", 3, {{exchanged, 30000}});
  dir.writeTable("kqk.nbb", 3, {{exchanged, -30000}});
  initialize(dir.text());
  int score;
  EXPECT_EQ(1, probe("4k3/8/8/8/8/8/8/3qK3 b - -", 1, &score));  // side 0 for the tables
  EXPECT_EQ(30000 - 1 - 2766, score);
  EXPECT_EQ(1, probe("4k3/8/8/8/8/8/8/3qK3 w - -", 1, &score));  // side 1
  EXPECT_EQ(-30000 + 1 + 2766, score);
}

TEST_F(ProbeTest, ATableFileOnlyForTheOtherSideToMoveGivesNothing) {
  dir.writeTable("kqk.nbw", 3, {{kqkIndex("d1"), 30000}});
  initialize(dir.text());
  int score;
  EXPECT_EQ(1, probe("4k3/8/8/8/8/8/8/3QK3 w - -", 1, &score));
  EXPECT_EQ(0, probe("4k3/8/8/8/8/8/8/3QK3 b - -", 1, &score));
  EXPECT_EQ(UNTOUCHED, score);
  EXPECT_EQ(0, probe("4k3/8/8/8/8/8/8/3qK3 w - -", 1, &score));  // needs the table's Black to move
  EXPECT_EQ(UNTOUCHED, score);
}

TEST_F(ProbeTest, MaterialWithoutATableGivesNothing) {
  dir.writeTable("kqk.nbw", 3, {});
  initialize(dir.text());
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/3RK3 w - -",
      "4k3/8/8/8/8/8/8/2QQK3 w - -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/qqqqqqqq/K6k w - -",  // more men of a kind than the lists hold
      "NNNNNNNN/BBBBBBBB/8/8/8/8/PPPPPPPP/K6k w - -",
  };
  for (const char* fen : fens) {
    int score;
    EXPECT_EQ(0, probe(fen, 1, &score)) << fen;
    EXPECT_EQ(UNTOUCHED, score) << fen;
  }
}

// White has just played e2e4; Black's pawn on d4 could take en passant on e3 (19 for the
// tables), which they do not hold. With Black's pawn on a4 the square changes nothing.
TEST_F(ProbeTest, TheEnPassantSquareIsHandedOver) {
  const unsigned wk = tbSquare("e1"), wp = tbSquare("e4"), bk = tbSquare("e8");
  dir.writeTable("kpkp.nbb", 4, {{indexOf({wk, wp, bk, tbSquare("d4")}), 500},
                                 {indexOf({wk, wp, bk, tbSquare("a4")}), 600}});
  initialize(dir.text());
  int score;
  EXPECT_EQ(1, probe("4k3/8/8/8/3pP3/8/8/4K3 b - -", 1, &score));
  EXPECT_EQ(500 - 1 - 2766, score);
  EXPECT_EQ(0, probe("4k3/8/8/8/3pP3/8/8/4K3 b - e3", 1, &score));
  EXPECT_EQ(44, B.EnPassant);
  EXPECT_EQ(UNTOUCHED, score);
  EXPECT_EQ(1, probe("4k3/8/8/8/p3P3/8/8/4K3 b - e3", 2, &score));
  EXPECT_EQ(44, B.EnPassant);
  EXPECT_EQ(600 - 2 - 2766, score);
}

TEST_F(ProbeTest, PawnsAndPiecesInTheirLists) {
  // King, rook and pawn against king (krpk): the pawns before the rook.
  const uint64_t rookAndPawn = indexOf({tbSquare("g1"), tbSquare("b2"), tbSquare("c3"), tbSquare("g8")});
  dir.writeTable("krpk.nbw", 4, {{rookAndPawn, -20000}});
  // King and pawn against king and knight: the table holds the knight White's (knkp).
  const uint64_t knightAndPawn =
      indexOf({tbSquare("g8") ^ 56, tbSquare("h6") ^ 56, tbSquare("g1") ^ 56, tbSquare("b2") ^ 56});
  dir.writeTable("knkp.nbb", 4, {{knightAndPawn, 25000}});
  initialize(dir.text());
  int score;
  EXPECT_EQ(1, probe("6k1/8/8/8/8/2R5/1P6/6K1 w - -", 4, &score));
  EXPECT_EQ(-20000 + 4 + 2766, score);
  EXPECT_EQ(1, probe("6k1/8/7n/8/8/8/1P6/6K1 w - -", 4, &score));
  EXPECT_EQ(25000 - 4 - 2766, score);
}

TEST_F(ProbeTest, TheBridgeChangesNothingOnTheBoard) {
  dir.writeTable("kqk.nbw", 3, {{kqkIndex("d1"), 30000}});
  initialize(dir.text());
  B.setupBoard("4k3/8/8/8/8/8/8/3QK3 w - -");
  char before[82], after[82];
  B.toFen(before);
  const uint64_t key = B.HashKey;
  int score;
  EXPECT_EQ(1, B.EGTBProbe(1, &score));
  B.toFen(after);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(key, B.HashKey);
}

}  // namespace
