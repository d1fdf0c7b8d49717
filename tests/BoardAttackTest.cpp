// Attack queries: check tests, the squares a side attacks, bishop mobility and attacker counts.
#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

class BoardAttackTest : public BoardTest {};

Bitboard squares(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* name : names) b |= (Bitboard)1 << squareOf(name);
  return b;
}

TEST_F(BoardAttackTest, StartPosition) {
  setup(START_FEN);
  EXPECT_EQ(B.inCheck(), 0);
  EXPECT_EQ(B.oppInCheck(), 0);
  const Bitboard rank3And2 = 0xFFFFull << 40;
  EXPECT_EQ(B.controlledBy(WHITE), rank3And2 | squares({"b1", "c1", "d1", "e1", "f1", "g1"}));
  EXPECT_EQ(__builtin_popcountll(B.controlledBy(WHITE)), 22);
  EXPECT_EQ(B.bishopMobility(squareOf("c1")), 2);
}

TEST_F(BoardAttackTest, AdjacentKings) {
  setup("8/8/8/3kK3/8/8/8/8 w - - 0 1");
  EXPECT_EQ(B.inCheck(), 1);
  EXPECT_EQ(B.oppInCheck(), 1);
}

TEST_F(BoardAttackTest, EachKindOfChecker) {
  struct Case {
    const char* fen;
    int inCheck, oppInCheck;
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", 1, 0},  // pawn
      {"4k3/8/8/3p4/4K3/8/8/8 b - - 0 1", 0, 1},
      {"4k3/8/8/5p2/4K3/8/8/8 w - - 0 1", 1, 0},
      {"4k3/8/8/8/4K3/3p4/8/8 w - - 0 1", 0, 0},  // a pawn behind the king does not check
      {"7K/8/8/8/8/3k4/4P3/8 b - - 0 1", 1, 0},   // a white pawn on e2 checks d3
      {"7K/8/8/8/8/8/2P5/3k4 b - - 0 1", 0, 0},   // ... but not d1
      {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 1, 0},  // knight
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 1, 0},   // rook along the rank
      {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", 0, 0},  // ... blocked
      {"4q3/8/8/8/8/8/8/4K2k w - - 0 1", 1, 0},   // queen along the file
      {"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1, 0},   // bishop
      {"4k3/8/8/8/8/8/3P4/q3K3 w - - 0 1", 1, 0}, // queen along the rank
      {"4k3/8/8/8/Q7/8/8/4K3 b - - 0 1", 1, 0},   // white queen on a4 checks e8
      {"4k3/8/8/8/Q7/8/8/4K3 w - - 0 1", 0, 1},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    EXPECT_EQ(B.inCheck(), c.inCheck) << c.fen;
    EXPECT_EQ(B.oppInCheck(), c.oppInCheck) << c.fen;
  }
}

TEST_F(BoardAttackTest, BishopMobility) {
  setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(B.bishopMobility(squareOf("d4")), 13);
  EXPECT_EQ(B.bishopMobility(squareOf("a1")), 7);
  EXPECT_EQ(B.bishopMobility(squareOf("e1")), 7);  // the first square of a ray counts, whatever stands there
  EXPECT_EQ(B.bishopMobility(squareOf("f2")), 9);
}

TEST_F(BoardAttackTest, AttackToCountsTheFirstPieceOfEachLine) {
  setup("3rk3/8/4n3/8/2P1p3/8/3Q4/3RK2B w - - 0 1");
  EXPECT_EQ(B.attackTo(WHITE, squareOf("d5")), 1);
  EXPECT_EQ(B.attackTo(BLACK, squareOf("d5")), 2);
  // The black rook and the black king both reach d7.
  EXPECT_EQ(B.attackTo(WHITE, squareOf("d7")), 2);
}

TEST_F(BoardAttackTest, ControlledByIncludesDefendedPiecesAndPawnDiagonals) {
  setup("4k3/8/8/8/8/8/P7/R3K3 w - - 0 1");
  const Bitboard controlled = B.controlledBy(WHITE);
  EXPECT_TRUE(controlled & squares({"a2"}));   // the rook defends its pawn
  EXPECT_TRUE(controlled & squares({"b3"}));   // the pawn's empty diagonal
  EXPECT_FALSE(controlled & squares({"a3"}));  // the rook stops at its pawn
  EXPECT_FALSE(controlled & squares({"a1"}));
  EXPECT_EQ(B.controlledBy(BLACK), KingMask[squareOf("e8")]);
}

}  // namespace
