#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "search/Bvtime.h"
#include "search/Game.h"

namespace {

const int THIRTY_DAYS_IN_SECONDS = 30 * 24 * 3600;

// With no clock and no level the budget is -150 milliseconds.
class BvtimeTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    std::memset(&G, 0, sizeof G);
    std::memset(&timer, 0, sizeof timer);
  }
  // The current second, as the clock itself reads it.
  int currentSecond() {
    timer.initTime();
    return timer.startSec;
  }
};

}  // namespace

TEST_F(BvtimeTest, DeadlineIsCountedFromTheStartOfTheFirstSecond) {
  G.engineClock = 30000;  // 9210 ms for the whole game
  timer.startAt(1000, 250);
  EXPECT_EQ(1000, timer.startSec);
  EXPECT_EQ(250, timer.startMs);
  EXPECT_EQ(9460, timer.deadline);
}

TEST_F(BvtimeTest, DeadlineFloorGivesTimeOnlyEarlyInASecond) {
  ASSERT_EQ(-150, G.maxThinkTime());
  timer.startAt(1000, 20);
  EXPECT_EQ(100, timer.deadline);  // 80 ms of search
  timer.startAt(1000, 850);
  EXPECT_EQ(700, timer.deadline);  // already passed at the start
}

TEST_F(BvtimeTest, ANegativeBudgetLateInASecondIsOutOfTimeAtOnce) {
  const int now = currentSecond();
  timer.startAt(now - 1, 850);
  EXPECT_EQ(1, timer.outOfTime());
}

TEST_F(BvtimeTest, AGenerousBudgetIsNotOutOfTimeAtTheStart) {
  G.engineClock = 360000;  // an hour: about 112 seconds for the move
  timer.initTime();
  EXPECT_EQ(0, timer.outOfTime());
  const int used = timer.getFinalTime();
  EXPECT_GE(used, 0);
  EXPECT_LT(used, 60000);
}

TEST_F(BvtimeTest, TimeUsedCountsFromTheStartInstant) {
  const int now = currentSecond();
  timer.startAt(now - 3, 999);
  const int used = timer.getFinalTime();
  // Started 3 seconds before this second began, less one millisecond.
  EXPECT_GE(used, 2001);
  EXPECT_LT(used, 3001 + 60000);
}

// A ponder search may run for weeks; the clock neither overflows nor wraps.
TEST_F(BvtimeTest, AVeryLongSearchSaturatesTheTimeUsed) {
  const int now = currentSecond();
  timer.startAt(now - THIRTY_DAYS_IN_SECONDS, 0);
  EXPECT_EQ(1, timer.outOfTime());
  EXPECT_EQ(INT_MAX, timer.getFinalTime());
}

TEST_F(BvtimeTest, ABudgetAtItsLimitMakesADeadlineInRange) {
  G.engineClock = INT_MAX;
  G.levelMoves = 2;
  G.computerSide = 1;
  G.moveCount = 1;
  timer.startAt(1000, 999);
  EXPECT_EQ(1000000999, timer.deadline);
}

// The search's clock is the monotonic one: setting the system's clock does not move it.
TEST_F(BvtimeTest, TheClockIsTheMonotonicClock) {
  using namespace std::chrono;
  const long long before = duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
  const int now = currentSecond();
  const long long after = duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
  EXPECT_GE(now, static_cast<int>(before));
  EXPECT_LE(now, static_cast<int>(after));
}

TEST_F(BvtimeTest, StartingReseedsTheGeneratorWithTheSecond) {
  timer.initTime();
  const int first = rand();
  const int second = rand();
  srand(static_cast<unsigned>(timer.startSec));
  EXPECT_EQ(first, rand());
  EXPECT_EQ(second, rand());
}
