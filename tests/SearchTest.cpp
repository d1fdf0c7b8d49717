#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/Engine.h"
#include "frontend/Parser.h"
#include "frontend/Platform.h"
#include "search/Bvtime.h"
#include "search/Computer.h"
#include "search/Evaluator.h"
#include "search/Game.h"
#include "tests/SearchTestSupport.h"

// The searcher on whole positions: what it plays, what it prints and what it
// returns. Standard input is an empty pipe, so the input poll never finds a
// line and only the clock, a forced reply, a mate or the depth limit stops a
// search.
namespace {

class Search : public searchtest::SearchTestBase {
 protected:
  // Sets up the position with the engine to move.
  static void setup(const char* fen) {
    B.setupBoard(fen);
    G.computerSide = B.getSide();
  }

  // Plays the moves given as coordinate text on the board and in the record.
  static void play(const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
      std::string upper = text;
      for (char& c : upper) c = static_cast<char>(toupper(c));
      ASSERT_EQ(1, P.parseMove(upper.c_str())) << text;
    }
    G.computerSide = B.getSide();
  }

  // Puts a line on standard input, pending for the next poll.
  static void sendLine(const std::string& text) { input.send(text); }

  // Reads what is still pending on standard input.
  static std::string pendingInput() {
    std::string text;
    char c;
    while (P.BiosKey() && read(0, &c, 1) == 1) text += c;
    return text;
  }

  // Runs computeMove; its output lines go to `lines`.
  static int computeMove(std::vector<std::string>& lines) {
    testing::internal::CaptureStdout();
    int result = C.computeMove();
    lines = splitLines(testing::internal::GetCapturedStdout());
    return result;
  }

  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "[" + line + "]";
    return text;
  }

  static std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static int startsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
  }

  // The lines that are not thinking lines.
  static std::vector<std::string> plainLines(const std::vector<std::string>& lines) {
    std::vector<std::string> plain;
    for (const std::string& line : lines)
      if (line.empty() || !isdigit(static_cast<unsigned char>(line[0]))) plain.push_back(line);
    return plain;
  }

  // The fields of a thinking line: ply, score, centiseconds, nodes, then the PV moves.
  static std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }
};

TEST_F(Search, MateInOneIsPlayedAndAnnouncedByTheFirstIteration) {
  setup("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  std::vector<std::string> lines;
  EXPECT_EQ(0, computeMove(lines));  // Black has no legal reply
  ASSERT_EQ(3u, lines.size()) << joined(lines);
  std::vector<std::string> thinking = fields(lines[0]);
  ASSERT_EQ(5u, thinking.size()) << lines[0];
  EXPECT_EQ("0", thinking[0]);
  EXPECT_EQ("29999", thinking[1]);
  EXPECT_EQ("a1a8", thinking[4]);
  EXPECT_EQ("move a1a8", lines[1]);
  EXPECT_TRUE(startsWith(lines[2], "NPS: ")) << lines[2];
  EXPECT_EQ(1, B.inCheck());
  EXPECT_EQ(1, G.moveCount);
}

TEST_F(Search, MateInTwoIsFoundWithItsDistance) {
  // 1.Kg6 Kg8 2.Ra8# or 1.Kf7 Kh7 2.Rh1#.
  setup("7k/8/5K2/8/8/8/8/R7 w - - 0 1");
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  std::vector<std::string> plain = plainLines(lines);
  ASSERT_EQ(2u, plain.size());
  const std::string& last = lines[lines.size() - 3];
  EXPECT_EQ("29997", fields(last)[1]) << last;
  EXPECT_EQ("2", fields(last)[0]) << last;  // found by the iteration of two plies
  EXPECT_TRUE(plain[0] == "move f6g6" || plain[0] == "move f6f7") << plain[0];
  // Every thinking line before the last one had no mate score.
  for (size_t i = 0; i + 3 < lines.size(); i++) EXPECT_GT(29500, abs(atoi(fields(lines[i])[1].c_str()))) << lines[i];
}

TEST_F(Search, BeingMatedIsAnnouncedWithANegativeMateScore) {
  // Whatever Black plays, Rh1 mates: mated at ply 2.
  setup("7k/p4K2/8/8/8/8/8/R7 b - - 0 1");
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  const std::string& last = lines[lines.size() - 3];
  EXPECT_EQ("-29998", fields(last)[1]) << last;
}

TEST_F(Search, ASingleLegalMoveIsPlayedAfterTheFirstIteration) {
  // The king in check from h1 can only take the rook on b2.
  setup("k7/8/8/8/8/8/1r6/K6r w - - 0 1");
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("0", fields(lines[0])[0]) << lines[0];
  EXPECT_EQ("a1b2", fields(lines[0])[4]) << lines[0];
  EXPECT_EQ("move a1b2", lines[1]);
}

TEST_F(Search, NoLegalMoveAtTheRootPrintsTheNoMoveLineAndNoMove) {
  struct Case {
    const char* name;
    const char* fen;
  } cases[] = {
      {"stalemate", "k7/8/1Q6/8/8/8/8/K7 b - - 0 1"},
      {"checkmate", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    std::vector<std::string> lines;
    EXPECT_EQ(0, computeMove(lines)) << c.name;
    ASSERT_EQ(1u, lines.size()) << c.name;
    std::vector<std::string> f = fields(lines[0]);
    ASSERT_EQ(4u, f.size()) << c.name;
    EXPECT_EQ("0", f[0]);
    EXPECT_EQ("-32000", f[1]);
    EXPECT_EQ("1", f[3]);  // the iteration's own node
    EXPECT_NE(' ', lines[0].back()) << c.name << ": no blank after the node count";
    EXPECT_EQ(0, G.moveCount) << c.name;
  }
}

TEST_F(Search, TheEnginesMoveRepeatingAPositionTheThirdTimeEndsTheGame) {
  // The black king can only step between h8 and h7; the game starts in the
  // position that the engine's Kh8 brings back for the third time.
  setup("5B1k/8/8/8/8/8/8/K5R1 w - - 0 1");
  play({"g1g2", "h8h7", "g2g1", "h7h8", "g1g2", "h8h7", "g2g1"});
  std::vector<std::string> lines;
  EXPECT_EQ(0, computeMove(lines));
  std::vector<std::string> plain = plainLines(lines);
  EXPECT_EQ(std::vector<std::string>{"move h7h8"}, plain);  // no node-rate line
  EXPECT_EQ(1, B.checkDraw());
}

TEST_F(Search, ADrawOfferIsAcceptedWhenTheEngineStandsAtMinus301OrWorse) {
  setup("k6r/8/8/8/8/8/8/K7 w - - 0 1");  // a rook down
  G.drawOffered = 1;
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  std::vector<std::string> plain = plainLines(lines);
  ASSERT_LE(2u, plain.size());
  EXPECT_EQ("offer draw", plain[0]);
  EXPECT_TRUE(startsWith(plain[1], "move ")) << plain[1];
  EXPECT_EQ(0, G.drawOffered);
}

TEST_F(Search, ADrawOfferIsDeclinedInAnEvenPositionAndForgottenAfterTheMove) {
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  G.drawOffered = 1;
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  std::vector<std::string> plain = plainLines(lines);
  ASSERT_EQ(2u, plain.size());
  EXPECT_TRUE(startsWith(plain[0], "move ")) << plain[0];
  EXPECT_EQ(0, G.drawOffered);
}

TEST_F(Search, ThinkingLinesCountUpFromPlyZeroWithAPrincipalVariation) {
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  ASSERT_LE(4u, lines.size());  // at least two thinking lines, the move, the node rate
  for (size_t i = 0; i + 2 < lines.size(); i++) {
    std::vector<std::string> f = fields(lines[i]);
    ASSERT_LE(5u, f.size()) << lines[i];
    EXPECT_EQ(std::to_string(i), f[0]);
    EXPECT_EQ(' ', lines[i].back()) << "each PV move is followed by a blank";
  }
  // The played move is the last iteration's first PV move.
  EXPECT_EQ("move " + fields(lines[lines.size() - 3])[4], lines[lines.size() - 2]);
}

TEST_F(Search, TheDeepestIterationIsSixtyThreePlies) {
  // Bare kings: every root move is drawn at once, so each iteration is a few
  // nodes and nothing stops the ponder search but the depth limit.
  setup("8/8/8/8/8/2k5/8/K7 w - - 0 1");
  G.computerSide = 1 - B.getSide();
  testing::internal::CaptureStdout();
  C.ponderMove();
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(startsWith(out, "pondering0 ")) << out.substr(0, 40);
  std::vector<std::string> lines = splitLines(out.substr(std::string("pondering").size()));
  ASSERT_EQ(64u, lines.size());
  EXPECT_EQ("63", fields(lines.back())[0]);
}

TEST_F(Search, AMoveNowBeforeTheFirstRootMovePlaysTheFirstLegalMove) {
  // In check: the first king moves generated (d2, e2, f2) are illegal, d1 is the first legal one.
  setup("8/8/8/8/8/3k4/4r3/4K3 w - - 0 1");
  sendLine("?\n");
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("0 -32000", lines[0].substr(0, 8)) << "no move has a score yet";
  EXPECT_EQ("e1d1", fields(lines[0]).back());
  EXPECT_EQ("move e1d1", lines[1]);
  EXPECT_TRUE(startsWith(lines[2], "NPS: ")) << lines[2];
  EXPECT_EQ(1, G.moveCount);
  EXPECT_EQ(0, B.oppInCheck()) << "the move played is legal";
  EXPECT_EQ("", pendingInput());
}

// Positions whose quiescence trees take minutes: the first root move alone is searched for
// longer than any clock allows. The search polls inside the quiescence search as well.
const char* const HUGE_QUIESCENCE = "Qqq2Q2/3Q1Npk/Q1N2b2/qQBrQ2K/3q1B2/2pb1Qq1/5Bq1/R7 w - - 0 1";

TEST_F(Search, TheDeadlineStopsAQuiescenceSearchAndAMoveIsPlayed) {
  for (int clock : {500, 0}) {  // budgets of 0 and -150 ms: the deadline floor decides
    setup(HUGE_QUIESCENCE);
    G.engineClock = clock;
    std::vector<std::string> lines;
    EXPECT_EQ(1, computeMove(lines)) << clock;
    std::vector<std::string> plain = plainLines(lines);
    ASSERT_EQ(2u, plain.size()) << joined(lines);
    EXPECT_TRUE(startsWith(plain[0], "move ")) << plain[0];
    EXPECT_EQ(0, B.oppInCheck()) << plain[0];
    EXPECT_EQ(1, G.moveCount);
    G.moveCount = 0;
  }
}

TEST_F(Search, InputStopsAQuiescenceSearch) {
  struct Case {
    const char* line;
    int moves;  // moves recorded: "?" plays, force and result do not
  } cases[] = {{"?\n", 1}, {"force\n", 0}, {"result 1-0 {White wins}\n", 0}};
  for (const Case& c : cases) {
    setup(HUGE_QUIESCENCE);
    P.forceMode = 0;
    G.moveCount = 0;
    G.engineClock = 100000000;  // no deadline within the test
    sendLine(c.line);
    std::vector<std::string> lines;
    EXPECT_EQ(1, computeMove(lines)) << c.line;
    EXPECT_EQ(c.moves, G.moveCount) << c.line;
    EXPECT_EQ(size_t(c.moves), plainLines(lines).size() / 2) << joined(lines);
    EXPECT_EQ(0, B.oppInCheck()) << c.line;
  }
}

// The summed material of so many queens passes the 16-bit scores; a2a3 is the one legal move,
// and the first move generated, a2b3, leaves the king in check.
TEST_F(Search, ATooLargeMaterialSumStillPlaysTheLegalMove) {
  setup("qqqqqqqk/qqqqqqqq/qqqqqr1q/qqrq1rqq/qq1qqqrq/1q1r1rq1/PPqqq2q/KBrqrqqq w - - 0 1");
  std::vector<std::string> lines;
  computeMove(lines);
  std::vector<std::string> plain = plainLines(lines);
  ASSERT_LE(1u, plain.size()) << joined(lines);
  EXPECT_EQ("move a2a3", plain[0]);
  EXPECT_NE("-32000", fields(lines[0])[1]) << lines[0];
  EXPECT_EQ(0, B.oppInCheck());
}

TEST_F(Search, ForceBeforeTheFirstRootMovePlaysNothing) {
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  uint64_t key = B.getKey();
  sendLine("force\n");
  std::vector<std::string> lines;
  EXPECT_EQ(1, computeMove(lines));
  EXPECT_EQ(1u, lines.size());  // the thinking line of the first iteration only
  EXPECT_EQ(key, B.getKey());
  EXPECT_EQ(0, G.moveCount);
  EXPECT_EQ(1, P.forceMode);
  EXPECT_EQ(1, G.idle);
}

// Also from inside a quiescence search of minutes.
TEST_F(Search, PonderingStopsAtPendingInputAndLeavesTheLineUnread) {
  struct Case {
    const char* fen;
    const char* line;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "usermove e7e5\n"},
      {HUGE_QUIESCENCE, "usermove f3g3\n"},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    G.computerSide = 1 - B.getSide();
    G.pondering = 1;
    P.forceMode = 0;
    G.idle = 0;
    sendLine(c.line);
    testing::internal::CaptureStdout();
    C.ponderMove();
    std::string out = testing::internal::GetCapturedStdout();
    G.pondering = 0;
    ASSERT_TRUE(startsWith(out, "pondering0 ")) << out;
    EXPECT_EQ(1u, splitLines(out).size()) << out;  // one thinking line, then nothing
    EXPECT_EQ(1, P.forceMode);
    EXPECT_EQ(1, G.idle);
    EXPECT_EQ(c.line, pendingInput());
  }
}

TEST_F(Search, ANodeWithoutDepthGoesStraightToTheQuiescenceSearch) {
  setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  C.initialize();
  int expected = C.computeQuiescenceScore(-SCORE_INF, SCORE_INF, 1, 0);
  C.nodes = 0;
  C.qNodes = 0;
  EXPECT_EQ(expected, C.computeScore(-SCORE_INF, SCORE_INF, 0, 1, 0));
  EXPECT_EQ(1, C.nodes);
  EXPECT_LE(1, C.qNodes);
}

TEST_F(Search, TableMateScoresAreTakenAsMatesAtTheProbingPly) {
  struct Case {
    int stored;
    int found;
  } cases[] = {{29990, 29995}, {-29990, -29995}, {500, 500}};
  for (const Case& c : cases) {
    setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    C.initialize();
    ASSERT_EQ(1, H.updateHash(B.getKey(), B.getSide(), static_cast<int16_t>(c.stored), 0, HASH_EXACT, 100));
    EXPECT_EQ(c.found, C.computeScore(-SCORE_INF, SCORE_INF, 32, 5, 0)) << c.stored;
  }
}

TEST_F(Search, AShallowTableEntryStillGivesItsMove) {
  setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  C.initialize();
  short move = 0;
  short moves[MAX_MOVES];
  short* end = B.getMoveList(moves);
  for (short* m = moves; m < end; m++)
    if (moveFrom(*m) == 55 && moveTo(*m) == 47) move = *m;  // h2h3, an unlikely first choice
  ASSERT_NE(0, move);
  ASSERT_EQ(1, H.updateHash(B.getKey(), B.getSide(), 0, move, HASH_EXACT, 8));
  C.computeScore(-SCORE_INF, SCORE_INF, 32, 2, 1);
  EXPECT_LE(1, C.hashHits);
  EXPECT_LE(1, C.hashMoveNodes);
  EXPECT_LE(1, Eval.hashMoveHits);
}

TEST_F(Search, AHistoryValueStopsAtTheLargestInt) {
  // With a window that every move fails high on, the hash move e2e4 cuts off
  // at once and its history value is raised by the depth.
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  C.initialize();
  const int e2 = 52, e4 = 36;
  short moves[MAX_MOVES];
  short* end = B.getMoveList(moves);
  short e2e4 = 0;
  for (short* m = moves; m < end; m++)
    if (moveFrom(*m) == e2 && moveTo(*m) == e4) e2e4 = *m;
  ASSERT_EQ(1, H.updateHash(B.getKey(), B.getSide(), 0, e2e4, HASH_EXACT, 8));
  C.history.value[e2][e4] = INT_MAX - 1;
  C.computeScore(-SCORE_INF, -SCORE_INF + 1, 32, 2, 1);
  EXPECT_EQ(1, C.firstCuts);
  EXPECT_EQ(INT_MAX, C.history.value[e2][e4]);
  EXPECT_EQ(INT_MAX, C.history.max);
  EXPECT_EQ(e2e4, Eval.killer[2]);
}

TEST_F(Search, MateAndStalemateInsideTheSearch) {
  struct Case {
    const char* fen;
    int depth;
    int ply;
    int expected;
  } cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 32, 3, 3 - SCORE_MATE},  // mated: ply - 30000
      {"k7/8/1Q6/8/8/8/8/K7 b - - 0 1", 32, 3, DRAW_SCORE},     // stalemate of the opponent
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 0, 4, 4 - SCORE_MATE},   // mated, in the quiescence search
  };
  for (const Case& c : cases) {
    B.setupBoard(c.fen);
    G.computerSide = 0;  // the engine plays White: a draw counts +10 for Black to move
    C.initialize();
    EXPECT_EQ(c.expected, C.computeScore(-SCORE_INF, SCORE_INF, c.depth, c.ply, 0)) << c.fen;
  }
}

TEST_F(Search, QuiescenceStandsPatWithoutCaptures) {
  setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  C.initialize();
  EXPECT_EQ(Eval.evaluate(), C.computeQuiescenceScore(-SCORE_INF, SCORE_INF, 1, 0));
  EXPECT_EQ(1, C.qNodes);
}

TEST_F(Search, QuiescenceSearchesEveryMoveOnceAfterACheck) {
  // Quiet position: without the check history only the node itself is visited;
  // after a check every move gets a child, but those children search captures only.
  setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  C.initialize();
  C.computeQuiescenceScore(-SCORE_INF, SCORE_INF, 1, 1);
  long long afterCheck = C.qNodes;
  EXPECT_LT(1, afterCheck);
  C.initialize();
  C.computeQuiescenceScore(-SCORE_INF, SCORE_INF, 1, 1 | 2);  // the full-width ply is used up
  EXPECT_EQ(1, C.qNodes);
  EXPECT_LE(7, afterCheck);  // the node, e2e3, e2e4 and the four king moves
}

TEST_F(Search, DeepLinesStayInsideThePlySlots) {
  // A search that starts near the end of the PV and killer slots runs past
  // them; the slots beyond ply 63 do not exist and nothing is written there.
  setup("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
  C.initialize();
  C.ponderMode = 1;  // no deadline
  short guard[PLY_SLOTS];
  for (int i = 0; i < PLY_SLOTS; i++) guard[i] = Eval.killer[i];
  C.computeScore(-SCORE_INF, SCORE_INF, 8 * ONE_PLY, 60, 0);
  EXPECT_EQ(0, G.stopSearch);
  for (int i = 0; i < 60; i++) EXPECT_EQ(guard[i], Eval.killer[i]) << i;
  C.ponderMode = 0;
}

// A side without a king is searched by its own position alone: the same iterations, scores,
// node counts and lines after any earlier set-up, and its move is played, not taken for mate.
TEST_F(Search, ASideWithoutAKingIsSearchedTheSameWhateverStoodBefore) {
  const char* const kingless = "4k3/8/8/8/8/8/3p4/R7 w - - 0 1";
  std::vector<std::string> searches;
  for (const char* before : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "7K/8/8/8/8/8/8/k7 w - - 0 1"}) {
    SCOPED_TRACE(before);
    H.initHash();
    setup(before);
    setup(kingless);
    C.initialize();
    C.ponderMode = 1;  // no deadline: only the depth ends the search
    testing::internal::CaptureStdout();
    for (int depth = 0; depth <= 4 * ONE_PLY && !G.stopSearch; depth += ONE_PLY) C.iterativeDepth(depth);
    const std::vector<std::string> lines = splitLines(testing::internal::GetCapturedStdout());
    C.ponderMode = 0;
    std::string search;  // every thinking line without its time
    for (const std::string& line : lines) {
      std::vector<std::string> f = fields(line);
      f.erase(f.begin() + 2);
      for (const std::string& field : f) search += field + " ";
      search += "| ";
    }
    searches.push_back(search);

    std::vector<std::string> played;
    EXPECT_EQ(1, computeMove(played));
    EXPECT_TRUE(startsWith(plainLines(played).at(0), "move ")) << joined(played);
  }
  EXPECT_EQ(searches[0], searches[1]);
}

TEST_F(Search, TheSearchLeavesThePositionAsItFoundIt) {
  setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  uint64_t key = B.getKey();
  int history = B.HistoryIndex;
  C.initialize();
  C.computeScore(-SCORE_INF, SCORE_INF, 3 * ONE_PLY, 1, 0);
  EXPECT_EQ(key, B.getKey());
  EXPECT_EQ(history, B.HistoryIndex);
}

}  // namespace
