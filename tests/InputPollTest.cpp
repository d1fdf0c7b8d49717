#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/Engine.h"
#include "frontend/InputQueue.h"
#include "frontend/Parser.h"
#include "frontend/Platform.h"
#include "search/Game.h"
#include "tests/InputPollPipe.h"

// The poll reads the real standard input: these tests put one pipe on it for the
// suite and write the lines a GUI would send into it.
namespace {

class InputPoll : public ::testing::Test {
 protected:
  static InputPollPipe input;
  static int savedXboard;

  static void SetUpTestSuite() {
    input.install();
    savedXboard = Xboard;
  }

  static void TearDownTestSuite() {
    input.restore();
    Xboard = savedXboard;
  }

  void SetUp() override { resetPollFlags(); }

  // Starts afresh, reading lines by the given rules.
  void startWith(const LineRules& rules) {
    SetUp();
    Input.chooseLineRules(rules);
  }

  void TearDown() override {
    if (input.open()) {
      EXPECT_EQ(0, P.BiosKey()) << "the test left input pending";
    }
  }

  static void send(const std::string& text) { input.send(text); }

  // The next line as the status loop reads it, waiting for it.
  static std::string statusLoopLine() {
    char line[LINE_SIZE];
    if (!Input.readLine(line)) return "<end of input>";
    return line;
  }

  static void expectFlags(int force, int idle, int drawOffered) {
    EXPECT_EQ(force, P.forceMode);
    EXPECT_EQ(idle, G.idle);
    EXPECT_EQ(drawOffered, G.drawOffered);
  }
};

InputPollPipe InputPoll::input;
int InputPoll::savedXboard = 0;

TEST_F(InputPoll, NothingPendingReadsNothing) {
  EXPECT_EQ(0, P.BiosKey());
  EXPECT_EQ(0, P.CheckUserInput());
  expectFlags(0, 0, 0);
}

TEST_F(InputPoll, PendingInputIsSeen) {
  send("new\n");
  EXPECT_NE(0, P.BiosKey());
  EXPECT_EQ(0, P.CheckUserInput());
}

struct LineCase {
  const char* line;
  int result;
  int force;        // force flag and idle afterwards (set together)
  int drawOffered;
};

TEST_F(InputPoll, LinesDuringTheSearch) {
  const LineCase cases[] = {
      {"?\n", 1, 0, 0},
      {"force\n", 2, 1, 0},
      {"Force\n", 2, 1, 0},
      {"FORCE\n", 2, 1, 0},
      {"result 1-0 {White mates}\n", 2, 1, 0},
      {"RESULT\n", 2, 1, 0},
      {"  result *\n", 2, 1, 0},
      {"draw\n", 0, 0, 1},
      {"Draw\n", 0, 0, 1},
      {"\n", 0, 0, 0},
      {"quit\n", 0, 0, 0},
      {"new\n", 0, 0, 0},
      {"usermove e7e5\n", 0, 0, 0},
      {"time 6000\n", 0, 0, 0},
      {"otim 6000\n", 0, 0, 0},
      {"ping 7\n", 0, 0, 0},
      {"easy\n", 0, 0, 0},
      {"? \n", 0, 0, 0},
      {" ?\n", 0, 0, 0},
      {"force now\n", 0, 0, 0},
      {"draw please\n", 0, 0, 0},
      {"resultant\n", 0, 0, 0},
      {"a b c d e f g h i j k l\n", 0, 0, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    SetUp();
    send(c.line);
    EXPECT_EQ(c.result, P.CheckUserInput());
    expectFlags(c.force, c.force, c.drawOffered);
    EXPECT_EQ(0, P.BiosKey()) << "the line was not read to its end";
  }
}

// Lines that arrive together during the search act in their order; a line that stops the
// search leaves the lines after it for the status loop.
TEST_F(InputPoll, LinesThatArriveTogetherActInTurnUntilOneStops) {
  send("draw\nping 1\n?\nusermove e7e5\n");
  EXPECT_EQ(1, P.CheckUserInput());
  expectFlags(0, 0, 1);
  EXPECT_EQ(0, P.BiosKey());
  G.pondering = 1;  // the ponder search after the move ends at once for the line left
  EXPECT_EQ(1, P.CheckUserInput());
  EXPECT_EQ("usermove e7e5\n", statusLoopLine()) << "ping 1 came during the search and is dropped";
}

// The lines that the status loop left in the queue wait for it, whatever arrives meanwhile.
TEST_F(InputPoll, TheStatusLoopsLinesAreNotSeen) {
  send("new\nforce\n");
  EXPECT_EQ("new\n", statusLoopLine());  // the queue took both lines in one read
  EXPECT_EQ(0, P.BiosKey());
  EXPECT_EQ(0, P.CheckUserInput());
  expectFlags(0, 0, 0);
  send("?\n");
  EXPECT_EQ(1, P.CheckUserInput());
  expectFlags(0, 0, 0);
  EXPECT_EQ("force\n", statusLoopLine());
}

// A line whose head came with the command that started the search is read whole after the
// search, and the lines after it act during the search: the head never blinds the poll.
TEST_F(InputPoll, ALineBegunWithTheCommandIsReadAfterTheSearchAndTheNextActs) {
  for (const char* head : {"pi", "for"}) {
    SCOPED_TRACE(head);
    SetUp();
    send(std::string("usermove e2e4\n") + head);
    EXPECT_EQ("usermove e2e4\n", statusLoopLine());
    send(std::string(head) == "pi" ? "ng 5\n" : "ce\n");
    EXPECT_EQ(0, P.CheckUserInput());
    expectFlags(0, 0, 0);
    send("?\n");
    EXPECT_EQ(1, P.CheckUserInput()) << "the ? after the completed line acts at once";
    EXPECT_EQ(std::string(head) == "pi" ? "ping 5\n" : "force\n", statusLoopLine());
  }
}

// A line that arrives in pieces during a search never holds it. Its head is kept: the status
// loop reads it after the whole lines it left in the queue, and a rest that arrives during the
// search makes it a line of the search.
TEST_F(InputPoll, ALineInPiecesNeitherHoldsTheSearchNorLosesAPart) {
  char line[LINE_SIZE];
  send("pi");
  EXPECT_EQ(0, P.CheckUserInput());
  EXPECT_EQ(0, P.BiosKey()) << "the head was taken";
  send("ng 5\n");
  EXPECT_EQ(1, Input.readLine(line));
  EXPECT_STREQ("ping 5\n", line);

  send("go\nping 1\n");
  EXPECT_EQ("go\n", statusLoopLine());
  send("pi");
  EXPECT_EQ(0, P.CheckUserInput());
  EXPECT_EQ(1, Input.readLine(line));
  EXPECT_STREQ("ping 1\n", line);
  send("ng 2\n");
  EXPECT_EQ(1, Input.readLine(line));
  EXPECT_STREQ("ping 2\n", line);

  // A carriage return at the end of a piece holds nothing. On Windows the one of a CR LF is
  // dropped; on Linux it stays part of the line, so "?" and a carriage return is not "?".
  struct PiecesCase {
    std::vector<std::string> pieces;
    int result;
    int force;
    int drawOffered;
  } cases[] = {{{"?", "\n"}, 1, 0, 0},
               {{"fo", "r", "ce\n"}, 2, 1, 0},
               {{"dr", "aw\n"}, 0, 0, 1},
               {{"?\r", "\n"}, READS_INPUT_AS_TEXT, 0, 0},
               {{"force\r", "\r\n"}, 0, 0, 0}};
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.pieces[0]);
    SetUp();
    for (size_t piece = 0; piece < c.pieces.size(); piece++) {
      send(c.pieces[piece]);
      EXPECT_EQ(piece + 1 < c.pieces.size() ? 0 : c.result, P.CheckUserInput());
    }
    expectFlags(c.force, c.force, c.drawOffered);
  }

  // A long line in pieces keeps its first LINE_SIZE - 1 characters, as a whole one does.
  SetUp();
  send(std::string(LINE_SIZE + 10, 'x'));
  EXPECT_EQ(0, P.CheckUserInput());
  send("yy\nping 3\n");
  EXPECT_EQ(1, Input.readLine(line));
  EXPECT_EQ(std::string(LINE_SIZE - 1, 'x'), line);
  EXPECT_EQ("ping 3\n", statusLoopLine());
}

TEST_F(InputPoll, ForceFlagSetReadsNothing) {
  P.forceMode = 1;
  G.idle = 1;
  send("?\n");
  EXPECT_EQ(0, P.CheckUserInput());
  expectFlags(1, 1, 0);
  EXPECT_EQ("?\n", statusLoopLine());
}

TEST_F(InputPoll, PonderSearchEndsAndLeavesTheLine) {
  G.pondering = 1;
  send("usermove e7e5\n");
  EXPECT_EQ(1, P.CheckUserInput());
  expectFlags(1, 1, 0);
  EXPECT_EQ("usermove e7e5\n", statusLoopLine());
}

// A ponder search has no deadline, so a whole line that the status loop left in the queue ends
// it; half a line waits for the rest.
TEST_F(InputPoll, PonderSearchEndsOnAWholeLineInTheQueue) {
  G.pondering = 1;
  send("new\nping 1\n");
  EXPECT_EQ("new\n", statusLoopLine());
  EXPECT_EQ(0, P.BiosKey());
  EXPECT_EQ(1, P.CheckUserInput());
  expectFlags(1, 1, 0);
  EXPECT_EQ("ping 1\n", statusLoopLine());

  SetUp();
  G.pondering = 1;
  send("new\nfor");
  EXPECT_EQ("new\n", statusLoopLine());
  EXPECT_EQ(0, P.CheckUserInput());
  expectFlags(0, 0, 0);
  send("ce\n");
  EXPECT_EQ(1, P.CheckUserInput());
  EXPECT_EQ("force\n", statusLoopLine());

  // The engine's own search took the end of input (a terminal's Ctrl-D): nothing more will come, and the ponder search ends for the status loop to quit.
  SetUp();
  G.pondering = 1;
  Input.setEnded(1);
  EXPECT_EQ(1, P.CheckUserInput());
  expectFlags(1, 1, 0);
}

// Once the poll has taken the end of input (a terminal reports it only once), the status loop
// reads the whole lines the queue still holds and then ends, without waiting for more.
TEST_F(InputPoll, AfterThePollSawTheEndTheStatusLoopReadsOnlyQueuedLines) {
  send("new\nping 1\nquit");
  EXPECT_EQ("new\n", statusLoopLine());
  Input.setEnded(1);
  char line[LINE_SIZE];
  EXPECT_EQ(1, Input.readLine(line));
  EXPECT_STREQ("ping 1\n", line);
  EXPECT_EQ(0, Input.readLine(line)) << "an unfinished last line is no command";
  Input.setEnded(0);
  send("\n");
  EXPECT_EQ("quit\n", statusLoopLine());
}

// What the status loop reads of what was sent. On Windows the carriage return of a CR LF is
// dropped and a Ctrl-Z ends the input, as a text-mode runtime does; on Linux both are bytes of
// the line.
TEST_F(InputPoll, TheStatusLoopReadsTheLinesAsSent) {
  const bool windows = READS_INPUT_AS_TEXT;
  struct SentCase {
    std::string sent;
    std::vector<std::string> lines;
  } cases[] = {
      {"new\r\nping 1\n", {windows ? "new\n" : "new\r\n", "ping 1\n"}},
      {"a\rb\r\r\n", {windows ? "a\rb\r\n" : "a\rb\r\r\n"}},
      {std::string(LINE_SIZE - 2, 'x') + "\r\n", {std::string(LINE_SIZE - 2, 'x') + (windows ? "\n" : "\r")}},
      {"new\n\x1aping 1\n", {"new\n", windows ? "<end of input>" : "\x1aping 1\n"}},
  };
  for (const SentCase& c : cases) {
    SCOPED_TRACE(c.sent.substr(0, 12));
    SetUp();
    send(c.sent);
    for (const std::string& line : c.lines) EXPECT_EQ(line, statusLoopLine());
  }
  SetUp();
}

TEST_F(InputPoll, LongLinesAreReadWholeWithoutOverflow) {
  struct LongCase {
    std::string line;
    int result;
    int force;
  };
  const LongCase cases[] = {
      {std::string(LINE_SIZE - 2, 'x'), 0, 0},  // with its newline it just fills the buffer
      {std::string(LINE_SIZE - 1, 'x'), 0, 0},  // its newline no longer fits
      {std::string(2 * LINE_SIZE + 1, 'x'), 0, 0},
      {"?" + std::string(LINE_SIZE + 100, ' '), 0, 0},
      {"result 0-1 {" + std::string(LINE_SIZE + 100, 'c') + "}", 2, 1},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 12));
    SetUp();
    send(c.line + "\n");
    EXPECT_EQ(c.result, P.CheckUserInput());
    expectFlags(c.force, c.force, 0);
    SetUp();
    send("?\n");
    EXPECT_EQ(1, P.CheckUserInput()) << "the line after the long one must arrive whole";
  }
}

// Lines pending with the command that starts a search wait for the status loop, however
// many there are within one read, a line begun among them too; they never take the poll's
// room, so a line typed during the search still acts, and the status loop then reads every
// waiting line whole.
TEST_F(InputPoll, ABurstWrittenWithTheCommandWaitsWholeAndLeavesThePollItsRoom) {
  const std::string longLine(LINE_SIZE - 1, 'x');  // taken without its newline, which no longer fits
  std::string pings;
  std::vector<std::string> pingLines;
  for (int i = 0; pings.size() < 6000; i++) {
    pingLines.push_back("ping " + std::to_string(i) + "\n");
    pings += pingLines.back();
  }
  std::string pingsTo4096;
  std::vector<std::string> pingLinesTo4096;
  for (const std::string& ping : pingLines) {
    if (14 + pingsTo4096.size() + ping.size() > 4096) break;
    pingsTo4096 += ping;
    pingLinesTo4096.push_back(ping);
  }
  struct BurstCase {
    const char* name;
    std::string burst;               // written with the move
    std::vector<std::string> later;  // written one by one during the search: none stops it
    const char* stop;
    int verdict;
    std::vector<std::string> waiting;  // what the status loop reads after the search
  } cases[] = {
      {"three long lines and the head of a fourth",
       "usermove e2e4\n" + longLine + "\n" + longLine + "\n" + longLine + "\n" + std::string(1010, 'x'),
       {std::string(20, 'x') + "\n"}, "?\n", 1, {longLine, longLine, longLine, longLine}},
      {"ping lines up to 4096 bytes", "usermove e2e4\n" + pingsTo4096, {}, "force\n", 2, pingLinesTo4096},
      {"6000 bytes of ping lines", "usermove e2e4\n" + pings, {}, "?\n", 1, pingLines},
      {"60 lines of 1000 characters", "usermove e2e4\n" + [] {
         std::string lines;
         for (int i = 0; i < 60; i++) lines += std::string(1000, 'y') + "\n";
         return lines;
       }(), {}, "?\n", 1, std::vector<std::string>(60, std::string(1000, 'y') + "\n")},
      {"a whole read, the last line begun", [] {
         std::string lines = "usermove e2e4\n";
         for (int i = 0; i < 63; i++) lines += std::string(1000, 'y') + "\n";
         return lines + std::string(READ_SIZE - lines.size(), 'z');
       }(), {"zz\n"}, "?\n", 1, [] {
         std::vector<std::string> lines(63, std::string(1000, 'y') + "\n");
         lines.push_back(std::string(LINE_SIZE - 1, 'z'));
         return lines;
       }()},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_LE(c.burst.size(), size_t(READ_SIZE));
    send(c.burst);
    EXPECT_EQ("usermove e2e4\n", statusLoopLine());
    EXPECT_EQ(0, P.CheckUserInput());
    for (const std::string& piece : c.later) {
      send(piece);
      EXPECT_EQ(0, P.CheckUserInput());
    }
    EXPECT_EQ(0, Input.hasEnded());
    send(c.stop);
    EXPECT_EQ(c.verdict, P.CheckUserInput()) << "the line typed during the search is heard";
    EXPECT_EQ(int(c.waiting.size()), Input.waitingLines());
    for (const std::string& line : c.waiting) EXPECT_EQ(line, statusLoopLine());
  }
}

// Lines by the Windows text-mode rules, which the Linux build can read by too: a carriage
// return that ends one read waits for the next read's first byte, and a Ctrl-Z ends the input
// wherever it comes.
TEST_F(InputPoll, TextModeLinesAcrossReads) {
  // The status loop's read ends in a carriage return, and the next byte is no newline.
  startWith(TEXT_MODE_LINES);
  send("new\nping 5\r");
  EXPECT_EQ("new\n", statusLoopLine());
  send("Yping 6\nping 7\n");
  EXPECT_EQ("ping 5\rYping 6\n", statusLoopLine());
  EXPECT_EQ("ping 7\n", statusLoopLine());

  // The poll's read ends in one: "?" and the carriage return kept before an X is no "?".
  startWith(TEXT_MODE_LINES);
  send("usermove e2e4\n");
  EXPECT_EQ("usermove e2e4\n", statusLoopLine());
  send("?\r");
  EXPECT_EQ(0, P.CheckUserInput());
  send("X\n");
  EXPECT_EQ(0, P.CheckUserInput());
  send("?\n");
  EXPECT_EQ(1, P.CheckUserInput());
  EXPECT_EQ(0, Input.waitingLines());

  // A carriage return that came with the command begins the status loop's line: the empty
  // line it ends is read after the search. By the plain rules the carriage return stays in it.
  for (const LineRules& rules : {TEXT_MODE_LINES, PLAIN_LINES}) {
    startWith(rules);
    send("usermove e2e4\n\r");
    EXPECT_EQ("usermove e2e4\n", statusLoopLine());
    send("\n");
    EXPECT_EQ(0, P.CheckUserInput());
    EXPECT_EQ(rules.dropsCarriageReturnBeforeNewline ? "\n" : "\r\n", statusLoopLine());
  }

  // A Ctrl-Z that the status loop read with the command ends the input: the search stops at
  // once, with nothing pending on the descriptor.
  for (const char* command : {"usermove e2e4\n", "go\n"}) {
    startWith(TEXT_MODE_LINES);
    send(std::string(command) + "\x1a" + "ping 1\n");
    EXPECT_EQ(command, statusLoopLine());
    EXPECT_EQ(0, P.BiosKey());
    EXPECT_EQ(1, P.CheckUserInput());
    EXPECT_EQ("<end of input>", statusLoopLine());
  }
  SetUp();
}

// A line whose head the poll read during one search, and whose newline arrives during the
// next, is a line of that next search: the status loop read nothing between them.
TEST_F(InputPoll, ALineBegunInOneSearchAndEndedInTheNextActsInTheNext) {
  send("go\ngo\n");
  EXPECT_EQ("go\n", statusLoopLine());
  send("for");
  EXPECT_EQ(0, P.CheckUserInput());
  EXPECT_EQ("go\n", statusLoopLine());  // waiting since the first read: the next search begins
  send("ce\n");
  EXPECT_EQ(2, P.CheckUserInput());
  expectFlags(1, 1, 0);
  EXPECT_EQ(0, Input.waitingLines());
}

// Runs last: it ends the suite's input. The end of input, also inside a line, stops the
// search unless the status loop still holds a whole line to read; then the status loop quits.
TEST_F(InputPoll, EndOfInputStopsTheSearch) {
  send("new\nping 1\n");
  EXPECT_EQ("new\n", statusLoopLine());
  send("?");
  input.endInput();
  for (int poll = 0; poll < 2; poll++)  // one read takes the head of the line, the next the end
    EXPECT_EQ(0, P.CheckUserInput()) << "ping 1 is still to be read: the search goes on";
  EXPECT_EQ(1, Input.hasEnded());
  EXPECT_EQ("ping 1\n", statusLoopLine());
  EXPECT_EQ(1, P.CheckUserInput());
  EXPECT_EQ(1, P.CheckUserInput());
  expectFlags(0, 0, 0);
  char line[LINE_SIZE];
  EXPECT_EQ(0, Input.readLine(line));
  EXPECT_EQ("<end of input>", statusLoopLine());
}

}  // namespace
