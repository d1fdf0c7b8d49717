// The endgame tables inside the search: a found score ends the node, positions with more
// men than the tables cover are not probed, and the root score that the tables make
// decides the answer to a draw offer.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/HashTable.h"
#include "search/Computer.h"
#include "search/Evaluator.h"
#include "search/Game.h"
#include "search/Tablebase.h"
#include "tests/SearchTestSupport.h"
#include "tests/TablebaseTestSupport.h"

namespace {

using tbtest::indexOf;
using tbtest::startTables;
using tbtest::TableDirectory;
using tbtest::tbSquare;

class SearchTablebase : public searchtest::SearchTestBase {
 protected:
  void SetUp() override {
    SearchTestBase::SetUp();
    // A budget of (6900 - 500) / 32 = 200 cs: room for every iteration of a search that the
    // tables cut short, also in a slow build.
    G.engineClock = G.opponentClock = 6900;
  }

  void TearDown() override {
    C.tbMen = 0;
    IInitializeTb("");  // no tables stay registered for later tests
  }

  // Sets up the position with the engine to move and an empty transposition table.
  static void setupForEngine(const char* fen) {
    H.initHash();
    B.setupBoard(fen);
    G.computerSide = B.getSide();
  }

  // The lines that computeMove prints.
  static std::vector<std::string> computeMoveLines(int* result) {
    testing::internal::CaptureStdout();
    *result = C.computeMove();
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
  }

  TableDirectory dir;
};

// A thinking line read back: ply, score, centiseconds, nodes, then the PV moves.
struct Thinking {
  int ply = -1, score = 0;
  long long nodes = -1;
  std::vector<std::string> pv;
};

Thinking readThinking(const std::string& line) {
  Thinking t;
  std::istringstream in(line);
  int centiseconds;
  in >> t.ply >> t.score >> centiseconds >> t.nodes;
  for (std::string move; in >> move;) t.pv.push_back(move);
  return t;
}

bool isThinkingLine(const std::string& line) { return !line.empty() && isdigit(static_cast<unsigned char>(line[0])); }

const char* const KQK_D1 = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
const char* const KQK_C1 = "4k3/8/8/8/8/8/8/2Q1K3 w - - 0 1";
const char* const KQK_B1 = "4k3/8/8/8/8/8/8/1Q2K3 w - - 0 1";
const char* const KQK_A1 = "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1";
const char* const KQKP = "4k3/p7/8/8/8/8/8/3QK3 w - - 0 1";

// King and queen on e1 and the given square against the king on e8.
uint64_t kqkIndex(const char* queen) { return indexOf({tbSquare("e1"), tbSquare(queen), tbSquare("e8")}); }

// One full-width or quiescence node of the search, with the tables on and off.
struct NodeRun {
  int score;
  long long nodes, qNodes;
};

NodeRun searchNode(const char* fen, int computerSide, int tbMen, int depth, int ply) {
  H.initHash();
  B.setupBoard(fen);
  G.computerSide = computerSide;
  C.tbMen = tbMen;
  C.initialize();
  const int score = C.computeScore(-SCORE_INF, SCORE_INF, depth, ply, 0);
  return {score, C.nodes, C.qNodes};
}

TEST_F(SearchTablebase, AFoundScoreEndsTheNode) {
  dir.writeTable("kqk.nbw", 3,
                 {{kqkIndex("d1"), 32000}, {kqkIndex("c1"), -32000}, {kqkIndex("b1"), 0},
                  {kqkIndex("a1"), TB_NO_VALUE}});
  ASSERT_EQ(3, startTables(dir.text()));
  struct Case {
    const char* what;
    const char* fen;
    int computerSide;
    int depth;
    int ply;
    int score;
  } cases[] = {
      {"a win ends a full-width node", KQK_D1, WHITE, 4 * ONE_PLY, 1, 32000 - 1 - 2766},
      {"a loss ends a quiescence node", KQK_C1, WHITE, 0, 3, -32000 + 3 + 2766},
      {"a draw counts against the engine to move", KQK_B1, WHITE, 4 * ONE_PLY, 2, -DRAW_SCORE},
      {"a draw counts for the engine's opponent to move", KQK_B1, BLACK, 0, 2, DRAW_SCORE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NodeRun run = searchNode(c.fen, c.computerSide, 3, c.depth, c.ply);
    EXPECT_EQ(c.score, run.score);
    EXPECT_EQ(1, run.nodes);
    EXPECT_EQ(c.depth < 1 ? 1 : 0, run.qNodes);  // a node without depth probes in the quiescence search
  }
  // No value: the quiescence search goes on to its static score, as without tables.
  const NodeRun noValue = searchNode(KQK_A1, WHITE, 3, 0, 1);
  EXPECT_EQ(Eval.evaluate(), noValue.score);
  EXPECT_EQ(1, noValue.qNodes);
}

// Only a four-man table is registered, with a win at the root position and a draw at every
// other one: with three-man tables the search is what it is without tables.
TEST_F(SearchTablebase, FourMenAreNotProbedWithThreeManTables) {
  dir.writeTable("kqkp.nbw", 4, {{indexOf({tbSquare("e1"), tbSquare("d1"), tbSquare("e8"), tbSquare("a7")}), 32000}});
  ASSERT_EQ(4, startTables(dir.text()));
  for (int depth : {0, 3 * ONE_PLY}) {
    SCOPED_TRACE(depth);
    const NodeRun plain = searchNode(KQKP, WHITE, 0, depth, 1);
    const NodeRun three = searchNode(KQKP, WHITE, 3, depth, 1);
    EXPECT_EQ(plain.score, three.score);
    EXPECT_EQ(plain.nodes, three.nodes);
    EXPECT_EQ(plain.qNodes, three.qNodes);
    const NodeRun four = searchNode(KQKP, WHITE, 4, depth, 1);
    EXPECT_EQ(32000 - 1 - 2766, four.score);
    EXPECT_EQ(1 + (depth < 1 ? 1 : 0), four.nodes + four.qNodes);
  }
}

// White to move: the table holds a draw for Black after every root move but d1d3, after
// which Black loses. Each iteration searches the 21 legal root moves, and each of their
// positions ends at its probe. The first iteration meets d1d3 after a drawn move, so d1d3
// beats the null window and is searched once more; later iterations try it first.
TEST_F(SearchTablebase, TheRootScoreAndLineComeFromTheTables) {
  const int score = 32000 - 1 - 2766;
  dir.writeTable("kqk.nbb", 3, {{kqkIndex("d3"), -32000}});
  ASSERT_EQ(3, startTables(dir.text()));
  setupForEngine(KQK_D1);
  C.tbMen = 3;
  int result;
  const std::vector<std::string> lines = computeMoveLines(&result);
  EXPECT_EQ(1, result);
  ASSERT_EQ(64u + 2, lines.size());  // every iteration up to the deepest, the move, the node rate
  const int legal = 21;
  const long long firstIteration = 1 + 2 * (legal + 1);  // its own node, 22 searches with a quiescence node each
  for (int ply = 0; ply < 64; ply++) {
    const Thinking t = readThinking(lines[ply]);
    EXPECT_EQ(ply, t.ply) << lines[ply];
    EXPECT_EQ(score, t.score) << lines[ply];
    EXPECT_EQ(std::vector<std::string>{"d1d3"}, t.pv) << lines[ply];
    EXPECT_EQ(firstIteration + ply * (1 + legal), t.nodes) << lines[ply];  // later: own node and one per move
  }
  EXPECT_EQ("move d1d3", lines[64]);

  // Without the tables the same first four iterations visit far more nodes.
  const long long withTables = readThinking(lines[3]).nodes;
  setupForEngine(KQK_D1);
  C.tbMen = 0;
  C.initialize();
  testing::internal::CaptureStdout();
  for (int depth = 0; depth <= 3 * ONE_PLY; depth += ONE_PLY) C.iterativeDepth(depth);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(10 * withTables, C.nodes + C.qNodes);
}

// The engine has the lone king and two legal moves; after either the table gives White, to
// move at ply 1, the value v that scores v - 1 - 2766 for White: -301 or -300 for the engine.
TEST_F(SearchTablebase, TheTablesRootScoreDecidesTheDrawOfferAtMinus301) {
  struct Case {
    const char* fen;
    const char* queen;
    const char* kingTo[2];
    int value;
    int rootScore;
    bool offer;
  } cases[] = {
      {"k7/8/8/8/8/8/7Q/4K3 b - - 0 1", "h2", {"a7", "b7"}, 3068, -301, true},  // b8 is attacked
      {"7k/8/8/8/8/8/Q7/4K3 b - - 0 1", "a2", {"h7", "g7"}, 3067, -300, false},  // g8 is attacked
  };
  std::map<uint64_t, int> values;
  for (const Case& c : cases)
    for (const char* king : c.kingTo) values[indexOf({tbSquare("e1"), tbSquare(c.queen), tbSquare(king)})] = c.value;
  dir.writeTable("kqk.nbw", 3, values);
  ASSERT_EQ(3, startTables(dir.text()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    setupForEngine(c.fen);
    C.tbMen = 3;
    G.drawOffered = 1;
    int result;
    const std::vector<std::string> lines = computeMoveLines(&result);
    EXPECT_EQ(1, result);
    std::vector<std::string> plain;
    for (const std::string& line : lines) {
      if (isThinkingLine(line))
        EXPECT_EQ(c.rootScore, readThinking(line).score) << line;
      else
        plain.push_back(line);
    }
    ASSERT_LE(2u, plain.size());
    EXPECT_EQ(c.offer, plain[0] == "offer draw") << plain[0];
    const std::string& moveLine = plain[c.offer ? 1 : 0];
    EXPECT_EQ(0u, moveLine.rfind("move ", 0)) << moveLine;
    EXPECT_EQ(0, G.drawOffered);
  }
}

}  // namespace
