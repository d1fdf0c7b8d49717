#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BoardTestSupport.h"
#include "board/Board.h"
#include "frontend/Engine.h"
#include "frontend/Parser.h"
#include "search/Game.h"

namespace {

using boardtest::START_FEN;

// Each test starts from a new game in xboard mode, so that new prints no board.
class Commands : public ::testing::Test {
 public:
  void SetUp() override {
    boardtest::prepareTables();
    Xboard = 1;
    Ponder = 0;
    G.engineClock = G.opponentClock = 0;
    G.clocksSent = 0;
    G.levelIncrement = 0;
    G.computerSide = WHITE;
    EXPECT_EQ(Waiting, command("new\n"));
  }

  int command(const std::string& line) {
    ::testing::internal::CaptureStdout();
    const int status = P.parseInput(line.c_str());
    output = ::testing::internal::GetCapturedStdout();
    return status;
  }

  // In play: the force flag clear and the engine not idle; out of play: both set.
  static void expectInPlay(bool inPlay, const char* after) {
    EXPECT_EQ(inPlay ? 0 : 1, P.forceMode) << after;
    EXPECT_EQ(inPlay ? 0 : 1, G.idle) << after;
  }

  std::string output;
};

TEST_F(Commands, NewGame) {
  G.drawOffered = 1;
  P.forceMode = 1;
  EXPECT_EQ(Waiting, command("new\n"));
  EXPECT_EQ("", output);
  EXPECT_EQ(0, P.forceMode);
  EXPECT_EQ(1, G.idle);
  EXPECT_EQ(0, G.drawOffered);
  EXPECT_EQ(BLACK, G.computerSide);
  EXPECT_EQ(0, G.moveCount);
}

TEST_F(Commands, NewPrintsTheBoardInConsoleMode) {
  Xboard = 0;
  command("new\n");
  EXPECT_EQ("\nrnbqkbnr\npppppppp\n        \n        \n        \n        \nPPPPPPPP\nRNBQKBNR\n", output);
}

TEST_F(Commands, Quit) {
  for (const char* line : {"quit\n", "QUIT\n", "Quit\n", "quit"}) EXPECT_EQ(Quit, command(line)) << line;
  EXPECT_EQ(Waiting, command("quit2\n"));
  EXPECT_EQ("Unknown Command: quit2\n\n", output);
}

TEST_F(Commands, UnknownLinesAreEchoedWhole) {
  const char* lines[] = {"\n", "   \n", "post\n", "e2e4\n", "st 10\n", "white\n"};
  for (const char* line : lines) {
    EXPECT_EQ(Waiting, command(line));
    EXPECT_EQ(std::string("Unknown Command: ") + line + "\n", output);
  }
}

TEST_F(Commands, MoreThanTenWordsAreIgnored) {
  P.forceMode = 0;
  EXPECT_EQ(Waiting, command("result 1-0 {White mates in a few more moves, well played}\n"));
  EXPECT_EQ("", output);
  EXPECT_EQ(0, P.forceMode);
  EXPECT_EQ(Waiting, command("quit 1 2 3 4 5 6 7 8 9 10\n"));
}

TEST_F(Commands, Ping) {
  command("ping 7\n");
  EXPECT_EQ("pong 7\n", output);
  command("ping\n");
  EXPECT_EQ("pong \n", output);
}

TEST_F(Commands, GoAndPlayother) {
  EXPECT_EQ(Thinking, command("go\n"));
  EXPECT_EQ(WHITE, G.computerSide);
  expectInPlay(true, "go");
  command("force\n");
  expectInPlay(false, "force");
  EXPECT_EQ(Waiting, command("playother\n"));
  EXPECT_EQ(BLACK, G.computerSide);
  expectInPlay(true, "playother");
  command("result 1/2-1/2 {agreed}\n");
  expectInPlay(false, "result");
}

TEST_F(Commands, ClocksAndLevel) {
  command("level 40 5 0\n");
  EXPECT_EQ(80, G.levelMoves);
  EXPECT_EQ(30000, G.engineClock);
  EXPECT_EQ(30000, G.opponentClock);
  EXPECT_EQ(0, G.levelIncrement);
  command("level 0 2:30 12\n");  // the text with a colon reads as 0
  EXPECT_EQ(0, G.levelMoves);
  EXPECT_EQ(0, G.engineClock);
  EXPECT_EQ(900, G.levelIncrement);
  command("time 6000\n");
  command("otim 5000\n");
  EXPECT_EQ(6000, G.engineClock);
  EXPECT_EQ(5000, G.opponentClock);
  command("level\n");
  command("level 30\n");
  EXPECT_EQ(60, G.levelMoves);
  EXPECT_EQ(6000, G.engineClock);
  command("time 6000x\n");
  command("otim\n");
  EXPECT_EQ(0, G.engineClock);
  EXPECT_EQ(0, G.opponentClock);
  EXPECT_EQ("", output);
}

// A GUI sends time and otim just before go with the clocks of the colour that the engine is
// about to play and of the other one; without them both clocks hold the level's time.
// Every case changes the engine's colour (it plays Black after new) with unequal clocks, so
// an exchange that should not happen, or one that is missed, changes the budget.
TEST_F(Commands, GoAndPlayotherPlanWithTheClocksAsSent) {
  struct Case {
    const char* commands;
    int side, engineClock, opponentClock, budgetMs;
  } cases[] = {
      {"force|level 0 5 0|time 500|otim 30000|go", WHITE, 500, 30000, 0},
      {"force|level 0 5 0|time 30000|otim 500|go", WHITE, 30000, 500, 9210},
      {"force|level 0 5 0|time 6000|otim 6000|go", WHITE, 6000, 6000, 1710},
      {"level 0 5 0|time 500|otim 30000|usermove e2e4", BLACK, 500, 30000, 0},
      {"force|level 0 5 0|go", WHITE, 30000, 30000, 9210},
      // Either clock alone counts as sent.
      {"force|level 0 5 0|time 500|go", WHITE, 500, 30000, 0},
      {"force|level 0 5 0|otim 500|go", WHITE, 30000, 500, 9210},
      // The clocks stay the engine's and its opponent's until a command exchanges them.
      {"force|level 0 5 0|time 30000|otim 500|go|force|usermove e2e4|go", BLACK, 30000, 500, 9210},
      {"force|time 500|otim 30000|playother|go", WHITE, 500, 30000, 0},
      {"force|usermove e2e4|level 0 5 0|time 500|otim 30000|playother|usermove e7e5", WHITE, 500, 30000, 0},
      // new exchanges them with the colour, so the next go exchanges them back.
      {"force|level 0 5 0|time 500|otim 30000|go|new|force|go", WHITE, 500, 30000, 0},
      // undo takes the recorded clocks of the colours, so playother exchanges them.
      {"force|level 0 5 0|time 500|otim 30000|usermove e2e4|undo|playother", BLACK, 500, 30000, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string commands = c.commands;
    for (size_t start = 0, end; start < commands.size(); start = end + 1) {
      end = std::min(commands.find('|', start), commands.size());
      command(commands.substr(start, end - start) + "\n");
    }
    EXPECT_EQ(c.side, G.computerSide) << c.commands;
    EXPECT_EQ(c.engineClock, G.engineClock) << c.commands;
    EXPECT_EQ(c.opponentClock, G.opponentClock) << c.commands;
    EXPECT_EQ(c.budgetMs, G.maxThinkTime()) << c.commands;
  }
}

TEST_F(Commands, SilentCommands) {
  for (const char* line : {"computer\n", "protover 2\n", "accepted usermove\n", "random\n"}) {
    EXPECT_EQ(Waiting, command(line));
    EXPECT_EQ("", output) << line;
  }
  command("hard\n");
  EXPECT_EQ(1, Ponder);
  command("EASY\n");
  EXPECT_EQ(0, Ponder);
  command("draw\n");
  EXPECT_EQ(1, G.drawOffered);
  EXPECT_EQ("", output);
  command("?\n");
  EXPECT_EQ("Error '?' in main parse input!\n", output);
}

TEST_F(Commands, UserMoveOutsideForceModeStartsTheEngine) {
  EXPECT_EQ(Thinking, command("usermove e2e4\n"));
  EXPECT_EQ(0, G.idle);
  EXPECT_EQ(1, G.moveCount);
  EXPECT_EQ(Thinking, command("sanmove e5\n"));
  EXPECT_EQ(2, G.moveCount);
}

TEST_F(Commands, UserMoveInForceModeIsOnlyRecorded) {
  command("force\n");
  EXPECT_EQ(Waiting, command("usermove E2E4\n"));
  EXPECT_EQ(Waiting, command("sanmove Nf6\n"));
  EXPECT_EQ(1, G.idle);
  EXPECT_EQ(2, G.moveCount);
  EXPECT_EQ("", output);
}

TEST_F(Commands, RefusedMoveKeepsTheStatus) {
  EXPECT_EQ(Waiting, command("usermove e2e5\n"));
  EXPECT_EQ(0u, output.find("Illegal move (impossible move): E2E5\n"));
  EXPECT_EQ(Waiting, command("usermove\n"));
  EXPECT_EQ("Illegal move (ill formatted): \n", output);
  EXPECT_EQ(Waiting, command("sanmove nf3\n"));
  EXPECT_EQ(0u, output.find("Illegal move (impossible move): nf3\nAlso known as: 2880\n"));  // read as typed
  EXPECT_EQ(1, G.idle);
  EXPECT_EQ(0, G.moveCount);
}

TEST_F(Commands, UndoAndRemove) {
  command("force\n");
  command("usermove e2e4\n");
  command("usermove e7e5\n");
  command("usermove g1f3\n");
  G.computerSide = WHITE;
  command("undo\n");
  EXPECT_EQ("", output);
  EXPECT_EQ(2, G.moveCount);
  EXPECT_EQ(WHITE, G.computerSide);  // the colour of the side that made the retracted move
  command("remove\n");
  EXPECT_EQ("", output);
  EXPECT_EQ(0, G.moveCount);
  Board start;
  start.setupBoard(START_FEN);
  boardtest::expectSameBoard(start, B, "after undo and remove");
  command("undo\n");
  EXPECT_EQ("Unable to Undo this move\n", output);
  command("remove\n");
  EXPECT_EQ("Unable to Retract these moves\n", output);
  command("usermove e2e4\n");
  command("remove\n");
  EXPECT_EQ("Unable to Undo this move\n", output);
  EXPECT_EQ(0, G.moveCount);
}

TEST_F(Commands, SetboardKeepsTheRecordButNotItsMoves) {
  command("force\n");
  command("usermove e2e4\n");
  EXPECT_EQ(Waiting, command("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"));
  EXPECT_EQ("", output);
  EXPECT_EQ(1, G.moveCount);
  EXPECT_EQ(ROOK, B.pieceOnBoard(63));
  command("usermove e1g1\n");
  EXPECT_EQ(2, G.moveCount);
  command("undo\n");
  EXPECT_EQ("", output);
  EXPECT_EQ(KING, B.pieceOnBoard(60));
  // The move before the set-up belongs to another position: it stays recorded, untouched.
  command("undo\n");
  EXPECT_EQ("Unable to Undo this move\n", output);
  EXPECT_EQ(1, G.moveCount);
  EXPECT_EQ(KING, B.pieceOnBoard(60));
  EXPECT_EQ(EMPTY, B.pieceOnBoard(52));
}

TEST_F(Commands, SetboardTextStartsAfterKeywordAndOneBlank) {
  // Short or odd texts must be harmless: empty, cut, a leading blank, no newline.
  for (const char* line : {"setboard\n", "setboard \n", "setboard", "setboard  8/8/8/8/8/8/8/K6k w - -\n",
                           "SETBOARD 8/8/8/8/8/8/8/K6k b - -"}) {
    EXPECT_EQ(Waiting, command(line)) << line;
    EXPECT_EQ("", output);
  }
  EXPECT_EQ(BLACK, B.getSide());
  EXPECT_EQ(KING, B.pieceOnBoard(56));
}

TEST_F(Commands, MakebookSetsTheStartPosition) {
  command("setboard 8/8/8/8/8/8/8/K6k w - -\n");
  EXPECT_EQ(Waiting, command("makebook 2 30 5\n"));
  Board start;
  start.setupBoard(START_FEN);
  boardtest::expectSameBoard(start, B, "after makebook");
}

}  // namespace
