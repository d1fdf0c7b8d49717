// Perft against the reference counts, and checks made at every node of perft trees: make and
// unmake restore the board, keys and sums after moves match a fresh set-up, the evasion and
// capture generators yield the moves they must.
//
// Counts above QUICK_PERFT_NODES run only on request:
//   unit_tests --gtest_also_run_disabled_tests --gtest_filter='*PublicTableFull*'
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PerftCount.h"
#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

const uint64_t QUICK_PERFT_NODES = 2000000;

struct PerftRow {
  std::string name, fen;
  int depth;
  uint64_t nodes;
  std::string move;  // the root move, for the divide table
};

// Reads a tab-separated reference table: name, fen, depth, then either nodes or move and nodes.
std::vector<PerftRow> readTable(const std::string& file, bool withMove) {
  std::ifstream in(std::string(PERFT_DATA_DIR) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<PerftRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() < (withMove ? 5u : 4u)) continue;
    PerftRow row{fields[0], fields[1], std::stoi(fields[2]), 0, ""};
    if (withMove) row.move = fields[3];
    row.nodes = std::stoull(fields[withMove ? 4 : 3]);
    rows.push_back(row);
  }
  return rows;
}

void checkTable(bool quickOnly) {
  int checked = 0;
  for (const PerftRow& row : readTable("public.tsv", false)) {
    if (quickOnly && row.nodes > QUICK_PERFT_NODES) continue;
    B.setupBoard(row.fen.c_str());
    EXPECT_EQ(perftCount(B, row.depth), row.nodes) << row.name << " depth " << row.depth;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

class PerftTest : public BoardTest {};

TEST_F(PerftTest, PublicTableQuick) { checkTable(true); }

TEST_F(PerftTest, DISABLED_PublicTableFull) { checkTable(false); }

TEST_F(PerftTest, DivideTable) {
  int checked = 0;
  for (const PerftRow& row : readTable("divide.tsv", true)) {
    B.setupBoard(row.fen.c_str());
    const short m = findMove(B, row.move);
    const UNDO undo = B.doMove(m);
    ASSERT_TRUE(B.legalPosition()) << row.name << " " << row.move;
    EXPECT_EQ(perftCount(B, row.depth - 1), row.nodes) << row.name << " " << row.move;
    B.undoMove(m, undo);
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// Walks the legal move tree and checks every node and every move made in it.
class TreeChecker {
 public:
  explicit TreeChecker(Board& board) : b(board) {}

  void visit(int depth, uint64_t foldedRights, const std::string& path) {
    short moves[MAX_MOVES];
    short* const end = b.getMoveList(moves);
    checkCaptureList(moves, end, path);
    const bool inCheck = b.inCheck();
    short evasions[MAX_MOVES];
    short* const evasionsEnd = inCheck ? b.getOutOfCheck(evasions) : evasions;
    const Board before = b;

    if (!inCheck) {
      const UNDO undo = b.doNullMove();
      b.undoNullMove(undo);
      expectSameBoard(before, b, path + " null move");
    }
    for (short* m = moves; m != end; ++m) {
      const std::string line = path + " " + moveText(*m);
      const UNDO undo = b.doMove(*m);
      ++moveCount;
      expectConsistent(b, line);
      const uint64_t folded = foldedRights ^ (uint64_t)before.Castling;
      EXPECT_EQ(b.HashKey, setupKeyOf(b) ^ folded) << line;
      const bool legal = b.legalPosition();
      if (legal && inCheck && mustBeAnEvasion(*m, before)) {
        EXPECT_NE(std::find(evasions, evasionsEnd, *m), evasionsEnd) << line << " missing from the evasions";
      }
      if (legal && depth > 1) visit(depth - 1, folded, line);
      b.undoMove(*m, undo);
      expectSameBoard(before, b, line + " taken back");
      if (testing::Test::HasFailure()) return;
    }
    for (short* e = evasions; e != evasionsEnd; ++e)
      EXPECT_NE(std::find(moves, end, *e), end) << path << " evasion " << moveText(*e) << " not generated";
  }

  int moveCount = 0;

 private:
  // Every legal move in check but the en-passant captures and the under-promotions.
  static bool mustBeAnEvasion(short move, const Board& before) {
    const bool enPassant = isSpecialMove(move) && std::abs(before.Squares[moveFrom(move)]) == PAWN;
    return !enPassant && movePromotion(move) <= PROMOTION_QUEEN;
  }

  // The capture list is the full list's captures and queen promotions, in the same order.
  void checkCaptureList(const short* moves, const short* end, const std::string& path) {
    std::vector<short> expected;
    const Bitboard enemy = b.Side == WHITE ? b.BlackPieces : b.WhitePieces;
    for (const short* m = moves; m != end; ++m) {
      const bool pawn = std::abs(b.Squares[moveFrom(*m)]) == PAWN;
      const bool capture = (enemy >> moveTo(*m)) & 1;
      const bool enPassant = isSpecialMove(*m) && pawn;
      const int promotion = movePromotion(*m);
      if (promotion == PROMOTION_QUEEN || ((capture || enPassant) && promotion == 0)) expected.push_back(*m);
    }
    short captures[MAX_MOVES];
    const std::vector<short> actual(captures, b.getCaptureList(captures));
    EXPECT_EQ(listText(actual.data(), actual.data() + actual.size()),
              listText(expected.data(), expected.data() + expected.size()))
        << path;
  }

  Board& b;
};

TEST_F(PerftTest, EveryNodeOfSeveralTrees) {
  struct Case {
    const char* fen;
    int depth;
  };
  const Case cases[] = {
      {START_FEN, 3},
      {KIWIPETE_FEN, 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 3},
      {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 4},          // en passant in check
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},       // every castling, rooks taken on corners
      {"3q4/1P3k2/8/8/8/8/2p3K1/1N6 w - - 0 1", 3},      // promotions with and without capture
  };
  for (const Case& c : cases) {
    B.setupBoard(c.fen);
    TreeChecker checker(B);
    checker.visit(c.depth, 0, c.fen);
    ASSERT_FALSE(HasFailure()) << c.fen;
    EXPECT_GT(checker.moveCount, 0);
  }
}

}  // namespace
