/*
 * Tests the lookup tables that precalculateBitboards fills; the fixture builds them once for the
 * whole suite before any test reads them. Squares are numbered from a8 as 0 along each rank to h1
 * as 63, and the helpers turn square names into these numbers and into sets, so expected values
 * can be written as named squares. Line-attack tables are indexed by square and by an occupancy of
 * up to 8 bits along that line. One test builds that occupancy from a rotated layout the way a
 * caller would, by shifting and masking. The other tests pin corners, masks, piece-square scores
 * and printed output to fixed values.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "board/Tables.h"

namespace {

// Rank 8 is row 0, so e4 gives 4 + 8 * 4 = 36.
int sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

Bitboard squares(std::initializer_list<const char*> names) {
  Bitboard set = 0;
  for (const char* name : names) set |= Bitboard(1) << sq(name);
  return set;
}

// Each step clears the lowest set bit, so the loop runs once per member.
int count(Bitboard set) {
  int n = 0;
  for (; set; set &= set - 1) n++;
  return n;
}

class Tables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { precalculateBitboards(); }
};

struct LineCase {
  const char* name;
  Bitboard (*table)[256];
  const char* square;
  // Bit i is the i-th square of the line: on a rank it is file i, so 34 (bits 1 and 5) puts men on
  // b1 and f1, and the attack stops at each of them, including it.
  int occupancy;
  Bitboard expected;
};

TEST_F(Tables, LineAttacksStopAtTheFirstBlocker) {
  const LineCase cases[] = {
      {"rank a1 empty", RowMask255, "a1", 0, squares({"b1", "c1", "d1", "e1", "f1", "g1", "h1"})},
      {"rank a1 own bit set", RowMask255, "a1", 1, squares({"b1", "c1", "d1", "e1", "f1", "g1", "h1"})},
      {"rank d1 b1 f1", RowMask255, "d1", 34, squares({"b1", "c1", "e1", "f1"})},
      {"file e4 e2 e7", ColumnMask255, "e4", 66, squares({"e2", "e3", "e5", "e6", "e7"})},
      {"up d4 empty", DiagonalUpMask255, "d4", 0, squares({"a1", "b2", "c3", "e5", "f6", "g7", "h8"})},
      {"down d4 empty", DiagonalDownMask255, "d4", 0, squares({"a7", "b6", "c5", "e3", "f2", "g1"})},
      {"up h8 everything occupied", DiagonalUpMask255, "h8", 255, squares({"g7"})},
      {"down a1 alone", DiagonalDownMask255, "a1", 0, 0},
  };
  // For a file, bit i is row i counted from rank 8, so 66 (bits 1 and 6) blocks at e7 and e2.
  for (const LineCase& c : cases) EXPECT_EQ(c.table[sq(c.square)][c.occupancy], c.expected) << c.name;
  EXPECT_EQ(DiagonalUpMobility[sq("d4")][0], 7);
  EXPECT_EQ(DiagonalDownMobility[sq("d4")][0], 6);
}

TEST_F(Tables, DiagonalEntriesBeyondTheLineStayEmpty) {
  int c1 = sq("c1");
  // The up diagonal of c1 has 6 squares, so any occupancy from 64 upward names squares off the
  // line and must give no attacks and no mobility.
  for (int o = 1 << DiagonalLengthUp[c1]; o < 256; o++) {
    EXPECT_EQ(DiagonalUpMask255[c1][o], 0u) << o;
    EXPECT_EQ(DiagonalUpMobility[c1][o], 0) << o;
  }
}

TEST_F(Tables, MobilityCountsTheAttackSet) {
  for (int s = 0; s < 64; s++)
    for (int o = 0; o < 256; o++) {
      ASSERT_EQ(DiagonalUpMobility[s][o], count(DiagonalUpMask255[s][o]));
      ASSERT_EQ(DiagonalDownMobility[s][o], count(DiagonalDownMask255[s][o]));
    }
}

// The start position's occupancy in each layout, built from the index tables.
Bitboard rotate(const int layout[64], Bitboard board) {
  // Bit i of the result takes the board bit at layout[i], so the layout maps a rotated position
  // back to a board square.
  Bitboard rotated = 0;
  for (int i = 0; i < 64; i++)
    if (board >> layout[i] & 1) rotated |= Bitboard(1) << i;
  return rotated;
}

TEST_F(Tables, BishopOnC1InTheStartPositionSeesOnlyB2AndD2) {
  int c1 = sq("c1");
  EXPECT_EQ(DiagonalUpStart[c1], 43);
  EXPECT_EQ(DiagonalLengthUp[c1], 6);
  EXPECT_EQ(DiagonalDownStart[c1], 58);
  EXPECT_EQ(DiagonalLengthDown[c1], 3);
  Bitboard occupied = 0xFFFF00000000FFFFULL;
  // Shifting by the start of the diagonal and masking to its length turns the rotated board into
  // the table's occupancy index; in the start position only d2 and b2 lie on the diagonals of c1
  // before a blocker.
  Bitboard up = (rotate(RU45, occupied) >> DiagonalUpStart[c1]) & DiagonalUpMask[c1];
  Bitboard down = (rotate(RD45, occupied) >> DiagonalDownStart[c1]) & DiagonalDownMask[c1];
  EXPECT_EQ(DiagonalUpMask255[c1][up], squares({"d2"}));
  EXPECT_EQ(DiagonalDownMask255[c1][down], squares({"b2"}));
  EXPECT_EQ(DiagonalUpMobility[c1][up] + DiagonalDownMobility[c1][down], 2);
}

TEST_F(Tables, RotatedLayoutsPlaceTheCorners) {
  struct Case { const char* square; int r90, ru45, rd45; };
  // Each corner's number in the 90-degree, up-45 and down-45 layouts; MRR90 is the one-bit mask at
  // that number and MIRU45 is its complement.
  const Case cases[] = {{"a8", 7, 0, 28}, {"h1", 56, 63, 35}, {"a1", 0, 28, 63}, {"h8", 63, 35, 0}};
  for (const Case& c : cases) {
    int s = sq(c.square);
    EXPECT_EQ(IRR90[s], c.r90) << c.square;
    EXPECT_EQ(IRU45[s], c.ru45) << c.square;
    EXPECT_EQ(IRD45[s], c.rd45) << c.square;
    EXPECT_EQ(MRR90[s], Bitboard(1) << c.r90) << c.square;
    EXPECT_EQ(MIRU45[s], ~(Bitboard(1) << c.ru45)) << c.square;
  }
}

TEST_F(Tables, IndexTablesAreInversePermutations) {
  for (int b = 0; b < 64; b++) {
    EXPECT_EQ(IRR90[RR90[b]], b);
    EXPECT_EQ(IRU45[RU45[b]], b);
    EXPECT_EQ(IRD45[RD45[b]], b);
  }
}

TEST_F(Tables, EveryDiagonalIsAContiguousRunInIncreasingFile) {
  for (int s = 0; s < 64; s++) {
    int row = s / 8, file = s % 8;
    for (int j = 0; j < DiagonalLengthUp[s]; j++) {
      // RU45 positions from the start of a square's diagonal run along its up diagonal, where row
      // plus file stays constant and the file rises by one per step.
      int t = RU45[DiagonalUpStart[s] + j];
      EXPECT_EQ(t / 8 + t % 8, row + file);
      if (j > 0) {
        EXPECT_EQ(t % 8, RU45[DiagonalUpStart[s] + j - 1] % 8 + 1);
      }
    }
    for (int j = 0; j < DiagonalLengthDown[s]; j++) {
      int t = RD45[DiagonalDownStart[s] + j];
      EXPECT_EQ(t / 8 - t % 8, row - file);
      if (j > 0) {
        EXPECT_EQ(t % 8, RD45[DiagonalDownStart[s] + j - 1] % 8 + 1);
      }
    }
    // Down diagonals keep row minus file constant, so the main one, where row equals file, has 8
    // squares and each diagonal further off has one fewer.
    EXPECT_EQ(DiagonalLengthDown[s], 8 - std::abs(row - file));
  }
}

TEST_F(Tables, CastleMasksHoldTheRookSquaresInEveryLayout) {
  // Four groups of four rook from-and-to pairs (h1 f1, a1 d1, h8 f8, a8 d8): first in the plain
  // layout, then in the up-45, 90-degree and down-45 layouts, matching the corner numbers tested
  // above, where h1 is 63, 56 and 35.
  const int bits[16][2] = {{63, 61}, {56, 59}, {7, 5},  {0, 3},  {63, 58}, {28, 49}, {35, 20}, {0, 9},
                           {56, 40}, {0, 24},  {63, 47}, {7, 31}, {35, 48}, {63, 57}, {0, 3},  {28, 10}};
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(CastleMask[i], (Bitboard(1) << bits[i][0]) | (Bitboard(1) << bits[i][1])) << i;
}

struct MaskCase {
  const char* name;
  const Bitboard* table;
  const char* square;
  Bitboard expected;
};

TEST_F(Tables, LeaperPawnAndEvaluationMasks) {
  const MaskCase cases[] = {
      {"knight a8", KnightMask, "a8", squares({"b6", "c7"})},
      {"knight d4", KnightMask, "d4", squares({"c6", "e6", "b5", "f5", "b3", "f3", "c2", "e2"})},
      {"king h1", KingMask, "h1", squares({"g1", "g2", "h2"})},
      {"white pawn a2", WhitePawnAttackMask, "a2", squares({"b3"})},
      {"white pawn e4", WhitePawnAttackMask, "e4", squares({"d5", "f5"})},
      {"black pawn h7", BlackPawnAttackMask, "h7", squares({"g6"})},
      {"near a8", Near, "a8", squares({"a8", "b8", "a7", "b7"})},
      {"near e4", Near, "e4", squares({"d5", "e5", "f5", "d4", "e4", "f4", "d3", "e3", "f3"})},
      {"white free b7", WFreePawn, "b7", squares({"a8", "b8", "c8"})},
      {"black free g2", BFreePawn, "g2", squares({"f1", "g1", "h1"})},
      {"white connected e2", WConnectedPawn, "e2", squares({"d2", "f2", "d1", "f1"})},
      {"white connected a4", WConnectedPawn, "a4", squares({"b4", "b3", "b2"})},
      {"black connected e7", BConnectedPawn, "e7", squares({"d8", "f8", "d7", "f7"})},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(c.table[sq(c.square)], c.expected) << c.name;
  // The mask of a white free pawn holds its own file and both neighbouring files on every rank
  // ahead of it, here ranks 5 to 8.
  EXPECT_EQ(WFreePawn[sq("e4")],
            squares({"d5", "e5", "f5", "d6", "e6", "f6", "d7", "e7", "f7", "d8", "e8", "f8"}));
}

TEST_F(Tables, NothingIsAttackedOrFreeBeyondTheLastRank) {
  // Squares 0 to 7 are rank 8 and squares 56 to 63 are rank 1, where a pawn moving forward has
  // nothing ahead of it.
  for (int file = 0; file < 8; file++) {
    EXPECT_EQ(WhitePawnAttackMask[file], 0u) << file;
    EXPECT_EQ(WFreePawn[file], 0u) << file;
    EXPECT_EQ(BlackPawnAttackMask[56 + file], 0u) << file;
    EXPECT_EQ(BFreePawn[56 + file], 0u) << file;
    EXPECT_EQ(FullColumn[file], Bitboard(0x0101010101010101ULL) << file);
  }
}

TEST_F(Tables, SquareColourSetsSplitByParityOfTheSquareNumber) {
  // a8 and a7 are squares 0 and 8, which are even; b8 and b7 are squares 1 and 9, which are odd.
  EXPECT_TRUE(WhiteSquares & squares({"a8"}));
  EXPECT_TRUE(WhiteSquares & squares({"a7"}));
  EXPECT_TRUE(BlackSquares & squares({"b8"}));
  EXPECT_TRUE(BlackSquares & squares({"b7"}));
  EXPECT_EQ(WhiteSquares | BlackSquares, ~Bitboard(0));
  EXPECT_EQ(WhiteSquares & BlackSquares, 0u);
}

TEST_F(Tables, StartPositionScoresBothSides3835) {
  const char* placement[8] = {"rnbqkbnr", "pppppppp", "        ", "        ",
                              "        ", "        ", "PPPPPPPP", "RNBQKBNR"};
  const std::string letters = "PRNBQK";
  int white = 0, black = 0;
  for (int s = 0; s < 64; s++) {
    // The rows of the placement run from rank 8, matching the square numbering.
    char c = placement[s / 8][s % 8];
    if (c == ' ') continue;
    size_t upper = letters.find(char(std::toupper(c)));
    // Codes follow the letters: pawn 1, rook 2, knight 3, bishop 4, queen 5, king 6; Black's codes
    // are the same plus 7.
    int code = int(upper) + 1;
    if (std::isupper(c)) white += Score[code][s];
    else black += Score[7 + code][s];
  }
  EXPECT_EQ(white, 3835);
  EXPECT_EQ(black, 3835);
}

TEST_F(Tables, BlackScoresMirrorWhiteAndRooksAndKingsAreFlat) {
  int e2 = sq("e2"), e7 = sq("e7");
  for (int piece = 1; piece <= 6; piece++) EXPECT_EQ(Score[7 + piece][e2], Score[piece][e7]) << piece;
  EXPECT_EQ(Score[8][e2], 190);
  for (int s = 0; s < 64; s++) {
    // XOR with 56 flips only the rank (e2, square 52, becomes e7, square 12), so each black table
    // is White's seen from the other side; codes 0 and 7 hold nothing, and kings score 0
    // everywhere.
    for (int piece = 1; piece <= 6; piece++) EXPECT_EQ(Score[7 + piece][s], Score[piece][s ^ 56]);
    EXPECT_EQ(Score[0][s], 0);
    EXPECT_EQ(Score[7][s], 0);
    EXPECT_EQ(Score[6][s], 0);
    EXPECT_EQ(Score[13][s], 0);
    EXPECT_EQ(Score[2][s], 490);
    EXPECT_EQ(Score[9][s], 490);
  }
}

TEST_F(Tables, PromotionCodesGiveQueenRookBishopKnight) {
  // In the piece codes above, code 1 gives the queen (5), 2 the rook (2), 3 the bishop (4) and 4
  // the knight (3).
  const int expected[5] = {0, 5, 2, 4, 3};
  for (int code = 0; code < 5; code++) EXPECT_EQ(PromotedPiece[code], expected[code]) << code;
}

TEST_F(Tables, DisplayPrintsRankEightFirstAsDigits) {
  testing::internal::CaptureStdout();
  displayBB(squares({"a8", "h8", "e4", "h1"}));
  // One line per rank from rank 8, file a first, then an empty line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "10000001\n00000000\n00000000\n00000000\n00001000\n00000000\n00000000\n00000001\n\n");
}

}  // namespace
