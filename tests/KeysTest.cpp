/*
 * Checks the Mersenne generator against fixed outputs for both ways of seeding it, and that the
 * hash keys in H are filled from it in one fixed order: piece keys, then en-passant keys, then
 * castling keys. The Keys fixture rebuilds H's keys before each test and afterwards restores the
 * hash size, rebuilding tables only if some existed.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "board/HashTable.h"
#include "board/Mersenne.h"
#include "frontend/Settings.h"

namespace {

TEST(Mersenne, FourWordKeyGivesThePublishedOutputs) {
  init_mersenne();
  const uint32_t expected[5] = {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U};
  for (uint32_t value : expected) EXPECT_EQ(genrand_int32(), value);
}

TEST(Mersenne, SingleWordSeedGivesTheReferenceOutput) {
  init_genrand(5489U);
  EXPECT_EQ(genrand_int32(), 3499211612U);
}

TEST(Mersenne, SixtyFourBitDrawIsLowWordThenHighWord) {
  init_mersenne();
  uint64_t low = genrand_int32();
  uint64_t high = genrand_int32();
  init_mersenne();
  // init_mersenne reseeds, so the same two draws come again; the 64-bit draw puts the first of
  // them in the low word.
  EXPECT_EQ(genrand_int64(), high << 32 | low);
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHashSize = HASHSIZE;
    hadTables = H.WhiteTable != nullptr;
    HASHSIZE = 0;
    genrand_int32();  // the keys must not depend on earlier draws
    H.initHash();
  }
  void TearDown() override {
    H.freeHash();
    HASHSIZE = savedHashSize;
    if (hadTables) H.initHash();
  }
  int savedHashSize = 0;
  bool hadTables = false;
};

TEST_F(Keys, KnownKeysOfTheDrawOrder) {
  EXPECT_EQ(H.PieceKeys[0][0], 0x38FA935F3FA23623ULL);  // black king on a8, the first draw
  EXPECT_EQ(H.PieceKeys[1][0], 0xF4CF2F5F1C72DC38ULL);  // black king on b8
  EXPECT_EQ(H.PieceKeys[0][1], 0xA67195440079AF91ULL);  // black queen on a8, the 65th draw
  EXPECT_EQ(H.EnPassantKeys[0], 0x557C6A88A6CA4395ULL);
  EXPECT_EQ(H.CastleKeys[0], 0xA660FC0BBFE996DAULL);
  EXPECT_EQ(H.CastleKeys[15], 0x113733AA3058A11FULL);
}

TEST_F(Keys, DrawnPieceByPieceThenEnPassantThenCastling) {
  init_mersenne();
  for (int piece = 0; piece < 13; piece++)
    for (int square = 0; square < 64; square++) ASSERT_EQ(H.PieceKeys[square][piece], genrand_int64());
  for (int square = 0; square < 64; square++) ASSERT_EQ(H.EnPassantKeys[square], genrand_int64());
  for (int rights = 0; rights < 16; rights++) ASSERT_EQ(H.CastleKeys[rights], genrand_int64());
}

}  // namespace
