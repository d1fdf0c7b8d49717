#include <gtest/gtest.h>

#include "board/Tables.h"

TEST(Tables, PromotionCodesGiveQueenRookBishopKnight) {
  const int expected[5] = {0, 5, 2, 4, 3};
  for (int code = 0; code < 5; code++) EXPECT_EQ(PromotedPiece[code], expected[code]) << code;
}
