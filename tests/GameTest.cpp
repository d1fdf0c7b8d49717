#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "search/Game.h"

namespace {

// Every test starts from the record as the program has it before the first
// new, all fields 0, and leaves it so for the tests that follow.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&G, 0, sizeof G); }
  void TearDown() override { std::memset(&G, 0, sizeof G); }
};

UNDO makeUndo(int seed) {
  UNDO undo;
  undo.enPassant = static_cast<int8_t>(seed % 64 - 1);
  undo.captured = static_cast<int8_t>(-(seed % 6));
  undo.castling = static_cast<int8_t>(seed % 16);
  undo.fiftyMoves = static_cast<int16_t>(seed % 100);
  undo.whiteScore = static_cast<int16_t>(4000 + seed);
  undo.blackScore = static_cast<int16_t>(-4000 - seed);
  undo.occupiedR90 = 0x1111111111111111ULL * (seed % 15 + 1);
  undo.occupiedRU45 = 0x0101010101010101ULL * (seed % 255 + 1);
  undo.occupiedRD45 = 0x8000000000000001ULL ^ static_cast<uint64_t>(seed);
  undo.hashKey = 0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(seed + 1);
  return undo;
}

void expectSameUndo(const UNDO& expected, const UNDO& actual) {
  EXPECT_EQ(expected.enPassant, actual.enPassant);
  EXPECT_EQ(expected.captured, actual.captured);
  EXPECT_EQ(expected.castling, actual.castling);
  EXPECT_EQ(expected.fiftyMoves, actual.fiftyMoves);
  EXPECT_EQ(expected.whiteScore, actual.whiteScore);
  EXPECT_EQ(expected.blackScore, actual.blackScore);
  EXPECT_EQ(expected.occupiedR90, actual.occupiedR90);
  EXPECT_EQ(expected.occupiedRU45, actual.occupiedRU45);
  EXPECT_EQ(expected.occupiedRD45, actual.occupiedRD45);
  EXPECT_EQ(expected.hashKey, actual.hashKey);
}

const Move E2E4 = 52 + 64 * 36;
const Move WHITE_SHORT_CASTLING = static_cast<Move>(0x8FBC);

}  // namespace

TEST_F(GameTest, LogThenRetractGivesThePlyBackAndTheColoursTheirClocks) {
  G.engineClock = 1000;
  G.opponentClock = 2000;
  const UNDO logged = makeUndo(7);
  G.logMove(E2E4, logged);
  EXPECT_EQ(1, G.moveCount);

  Move move = 0;
  UNDO undo = makeUndo(99);
  ASSERT_EQ(1, G.retractMove(&move, &undo));
  EXPECT_EQ(E2E4, move);
  expectSameUndo(logged, undo);
  EXPECT_EQ(0, G.moveCount);
  EXPECT_EQ(1, G.computerSide);
  // White had 1000 and Black 2000 when the ply was logged; the engine is now Black.
  EXPECT_EQ(2000, G.engineClock);
  EXPECT_EQ(1000, G.opponentClock);
}

TEST_F(GameTest, RetractTakesPliesBackLastFirstWithTheirClocks) {
  struct Ply {
    Move move;
    int engineClock;
    int opponentClock;
  };
  const Ply plies[] = {{E2E4, 30000, 29000}, {WHITE_SHORT_CASTLING, 28000, 27000}, {-1, 26000, 25000}};
  for (int i = 0; i < 3; i++) {
    G.engineClock = plies[i].engineClock;
    G.opponentClock = plies[i].opponentClock;
    G.logMove(plies[i].move, makeUndo(i));
  }
  for (int i = 2; i >= 0; i--) {
    Move move = 0;
    UNDO undo;
    ASSERT_EQ(1, G.retractMove(&move, &undo));
    EXPECT_EQ(plies[i].move, move);
    expectSameUndo(makeUndo(i), undo);
    EXPECT_EQ(i, G.moveCount);
    // Every ply was logged with the engine White; after 3 - i retractions
    // the engine's colour has flipped that many times.
    const int side = (3 - i) % 2;
    EXPECT_EQ(side, G.computerSide);
    EXPECT_EQ(side == 0 ? plies[i].engineClock : plies[i].opponentClock, G.engineClock);
    EXPECT_EQ(side == 0 ? plies[i].opponentClock : plies[i].engineClock, G.opponentClock);
  }
}

TEST_F(GameTest, LogStoresEachColoursClockUnderItsColour) {
  G.setComputerSide(1);
  G.engineClock = 4500;
  G.opponentClock = 6100;
  G.logMove(E2E4, makeUndo(1));
  EXPECT_EQ(6100, G.clocks[0][0]);
  EXPECT_EQ(4500, G.clocks[1][0]);
}

TEST_F(GameTest, RetractFromAnEmptyRecordChangesNothing) {
  G.computerSide = 1;
  G.engineClock = 123;
  G.opponentClock = 456;
  Move move = 77;
  UNDO undo = makeUndo(3);
  EXPECT_EQ(0, G.retractMove(&move, &undo));
  EXPECT_EQ(77, move);
  expectSameUndo(makeUndo(3), undo);
  EXPECT_EQ(0, G.moveCount);
  EXPECT_EQ(1, G.computerSide);
  EXPECT_EQ(123, G.engineClock);
  EXPECT_EQ(456, G.opponentClock);
}

// A full record keeps counting plies but stores nothing past its room, and
// then gives nothing back: its last entry is no longer the last ply played.
TEST_F(GameTest, PliesBeyondTheRoomAreCountedButNeverStored) {
  for (int n = 0; n < GAME_RECORD_SIZE; n++) G.logMove(static_cast<Move>(n + 1), makeUndo(n));
  G.engineClock = 3333;
  G.opponentClock = 4444;
  G.levelMoves = 60;
  G.logMove(E2E4, makeUndo(12345));
  G.logMove(E2E4, makeUndo(12346));
  EXPECT_EQ(GAME_RECORD_SIZE + 2, G.moveCount);
  EXPECT_EQ(3333, G.engineClock);
  EXPECT_EQ(4444, G.opponentClock);
  EXPECT_EQ(60, G.levelMoves);
  EXPECT_EQ(0, G.clocks[1][0]);
  EXPECT_EQ(GAME_RECORD_SIZE, G.gameMoves[GAME_RECORD_SIZE - 1]);

  Move move = 0;
  UNDO undo;
  EXPECT_EQ(0, G.retractMove(&move, &undo));
  EXPECT_EQ(0, move);
  EXPECT_EQ(GAME_RECORD_SIZE + 2, G.moveCount);
  EXPECT_EQ(0, G.computerSide);
}

TEST_F(GameTest, AFullRecordStillGivesItsLastPlyBack) {
  for (int n = 0; n < GAME_RECORD_SIZE; n++) G.logMove(static_cast<Move>(n + 1), makeUndo(n));
  Move move = 0;
  UNDO undo;
  ASSERT_EQ(1, G.retractMove(&move, &undo));
  EXPECT_EQ(GAME_RECORD_SIZE, move);
  expectSameUndo(makeUndo(GAME_RECORD_SIZE - 1), undo);
  EXPECT_EQ(GAME_RECORD_SIZE - 1, G.moveCount);
}

TEST_F(GameTest, ChangingColourExchangesTheClocksKeepingItDoesNot) {
  G.engineClock = 100;
  G.opponentClock = 200;
  G.setComputerSide(0);
  EXPECT_EQ(100, G.engineClock);
  EXPECT_EQ(200, G.opponentClock);
  G.setComputerSide(1);
  EXPECT_EQ(1, G.computerSide);
  EXPECT_EQ(200, G.engineClock);
  EXPECT_EQ(100, G.opponentClock);
  G.setComputerSide(1);
  EXPECT_EQ(200, G.engineClock);
  G.setComputerSide(0);
  EXPECT_EQ(0, G.computerSide);
  EXPECT_EQ(100, G.engineClock);
}

// Any colour other than 0 is Black, so the record is never indexed out of range.
TEST_F(GameTest, AColourOtherThanWhiteIsBlack) {
  G.setComputerSide(2);
  EXPECT_EQ(1, G.computerSide);
  G.setComputerSide(-1);
  EXPECT_EQ(1, G.computerSide);
}

TEST_F(GameTest, NewGameClearsTheRecordAndKeepsClocksColourAndIncrement) {
  G.idle = 0;
  G.drawOffered = 1;
  G.bookMisses = 5;
  G.stopSearch = 1;
  G.pondering = 1;
  G.levelMoves = 80;
  G.levelIncrement = 900;
  G.setComputerSide(1);
  G.engineClock = 1234;
  G.opponentClock = 5678;
  G.logMove(E2E4, makeUndo(1));

  G.initializeGame();
  EXPECT_EQ(1, G.idle);
  EXPECT_EQ(0, G.drawOffered);
  EXPECT_EQ(0, G.moveCount);
  EXPECT_EQ(0, G.levelMoves);
  EXPECT_EQ(0, G.bookMisses);
  EXPECT_EQ(1, G.stopSearch);
  EXPECT_EQ(1, G.pondering);
  EXPECT_EQ(900, G.levelIncrement);
  EXPECT_EQ(1, G.computerSide);
  EXPECT_EQ(1234, G.engineClock);
  EXPECT_EQ(5678, G.opponentClock);
  Move move = 0;
  UNDO undo;
  EXPECT_EQ(0, G.retractMove(&move, &undo));
}

TEST_F(GameTest, LevelSettersConvertToPliesAndCentiseconds) {
  G.setLevelMove(40);
  G.setLevelTime(5);
  G.setLevelExtra(12);
  EXPECT_EQ(80, G.levelMoves);
  EXPECT_EQ(30000, G.engineClock);
  EXPECT_EQ(30000, G.opponentClock);
  EXPECT_EQ(900, G.levelIncrement);
}

TEST_F(GameTest, LevelSettersSaturateInsteadOfOverflowing) {
  G.setLevelMove(INT_MAX);
  G.setLevelTime(INT_MAX);
  G.setLevelExtra(INT_MIN);
  EXPECT_EQ(INT_MAX, G.levelMoves);
  EXPECT_EQ(INT_MAX, G.engineClock);
  EXPECT_EQ(INT_MAX, G.opponentClock);
  EXPECT_EQ(INT_MIN, G.levelIncrement);
}

struct BudgetCase {
  const char* name;
  int levelMoves;  // as given to the level command
  int levelSeconds;
  int engineClock;
  int computerSide;
  int moveCount;
  int expectedMs;
};

class MaxThinkTimeTest : public GameTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(MaxThinkTimeTest, SpreadsTheClockOverTheMovesToGo) {
  const BudgetCase& c = GetParam();
  G.setLevelMove(c.levelMoves);
  G.setLevelExtra(c.levelSeconds);
  G.setComputerSide(c.computerSide);
  G.engineClock = c.engineClock;
  G.moveCount = c.moveCount;
  EXPECT_EQ(c.expectedMs, G.maxThinkTime());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MaxThinkTimeTest,
    ::testing::Values(
        // 40 moves in 5 minutes: 80 plies to go, 42 moves counting the two spare.
        BudgetCase{"FortyMovesWhiteAtStart", 40, 0, 30000, 0, 0, 7020},
        BudgetCase{"FortyMovesBlackAfterOnePly", 40, 0, 30000, 1, 1, 7190},
        // 30 moves: 70 plies played are 10 into the second period.
        BudgetCase{"ThirtyMovesSecondPeriod", 30, 0, 30000, 0, 70, 10920},
        // Black's last move of the period gets half of what is left above the reserve.
        BudgetCase{"ThirtyMovesLastMoveOfPeriod", 30, 0, 30000, 1, 59, 147500},
        BudgetCase{"WholeGame", 0, 0, 30000, 0, 0, 9210},
        BudgetCase{"WholeGameWithIncrement", 0, 12, 12000, 0, 0, 12310},
        // No time command at all: (-500 / 32) * 10, truncated toward zero.
        BudgetCase{"NoClockYet", 0, 0, 0, 0, 0, -150},
        // A negative number of moves cannot count down; it is one period for the game.
        BudgetCase{"NegativeMovesAreTheWholeGame", -2, 0, 30000, 0, 0, 9210},
        BudgetCase{"NegativeMovesAreTheWholeGameBlack", -3, 0, 30000, 1, 7, 9210},
        // Clocks at the ends of the int range give a bounded budget, never an overflow.
        BudgetCase{"HugeClock", 0, 0, INT_MAX, 0, 0, 671088480},
        BudgetCase{"HugeClockLastMoveOfPeriod", 1, 0, INT_MAX, 1, 1, 1000000000},
        BudgetCase{"HugelyNegativeClock", 0, 0, INT_MIN, 0, 0, -1000000000},
        BudgetCase{"HugeIncrement", 0, INT_MAX, 0, 0, 0, -50},
        // The increment share alone would overdraw a nearly empty clock: the budget is the
        // clock less 50 ms. An increment-only game with 10 ms left would plan 580 ms.
        BudgetCase{"IncrementOnlyTenMillisecondsLeft", 0, 1, 1, 0, 0, -40},
        BudgetCase{"IncrementBeyondTheClock", 0, 12, 600, 0, 0, 5950},
        BudgetCase{"IncrementAtTheEdgeOfTheClock", 0, 12, 890, 0, 0, 8850},
        BudgetCase{"IncrementJustBeyondTheClock", 0, 12, 889, 0, 0, 8840},
        BudgetCase{"HugelyNegativeIncrement", 1, INT_MIN, INT_MAX, 0, 0, -1000000000}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });
