/*
 * Tests how Eval.scoreMoves scores moves and how C.popBestMove consumes them. A move's score comes
 * from the capture or promotion gain, unless the hash move, the ply's PV slot or the ply's killer
 * overrides it in that order; otherwise it is a scaled history value. popBestMove then selects one
 * best entry per call, so calling it for each start position sorts the list. The fixture zeroes
 * Eval and sets every history entry to HISTORY_VALUE, so any score equal to HISTORY_VALUE means no
 * capture score and no slot applied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/Board.h"
#include "board/Tables.h"
#include "search/Computer.h"
#include "search/Evaluator.h"
#include "tests/BoardTestSupport.h"

namespace {

using boardtest::squareOf;

Move moveOf(const char* from, const char* to, int promotion = 0, bool special = false) {
  // Packs a move as from + 64 * to + 4096 * promotion, with 0x8000 as the special mark; for
  // example, from square 0 to square 1 gives 64.
  return static_cast<Move>(squareOf(from) + 64 * squareOf(to) + 4096 * promotion + (special ? 0x8000 : 0));
}

const int QUEEN_PROMOTION = 1, ROOK_PROMOTION = 2, BISHOP_PROMOTION = 3, KNIGHT_PROMOTION = 4;
const int HISTORY_VALUE = 123;  // history of every move that gets no capture score
const int SOME_PLY = 5;
const int QUIESCENCE_PLY = 1024;

class MoveOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { precalculateBitboards(); }

  void SetUp() override {
    // Zeroing Eval clears every PV and killer slot and hashMoveHits, so no earlier test's recorded
    // move can override a score.
    std::memset(&Eval, 0, sizeof Eval);
    for (auto& row : history.value) {
      for (int& v : row) v = HISTORY_VALUE;
    }
    history.max = HISTORY_VALUE;
  }

  // Scores a one-move list and checks that exactly one entry comes back, carrying the same move,
  // before returning its score.
  int scoreOf(Move move, int ply = SOME_PLY, Move hashMove = 0) {
    MOVESCORE out[1];
    EXPECT_EQ(1, Eval.scoreMoves(&move, &move + 1, out, ply, hashMove, &history));
    EXPECT_EQ(move, out[0].move);
    return out[0].score;
  }

  HIST history;
};

struct CaptureCase {
  const char* fen;
  Move move;
  int expected;
  const char* why;
};

// The expected values are fixed scores. A cheap attacker on a dear victim scores higher than the
// reverse: pawn takes queen gives 25940, queen takes pawn gives 25010.
TEST_F(MoveOrderTest, CapturesAndPromotionsByVictimAttackerAndPromotion) {
  const CaptureCase cases[] = {
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", moveOf("e4", "d5"), 25940, "pawn takes queen"},
      {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", moveOf("d1", "d5"), 25010, "queen takes pawn"},
      {"4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", moveOf("d1", "d5"), 25450, "rook takes rook"},
      {"4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1", moveOf("c3", "d5"), 25292, "knight takes bishop"},
      {"4k3/8/8/3n4/8/8/6B1/4K3 w - - 0 1", moveOf("g2", "d5"), 25270, "bishop takes knight"},
      // A king as victim gains 10000: 35000 kept in 16 bits wraps to -30536.
      // Only a set-up position with the side not to move in check has such a move.
      {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", moveOf("e1", "e8"), 35000 - 65536, "rook takes king"},
      {"4k3/8/8/8/4p3/3Q4/8/4K3 b - - 0 1", moveOf("e4", "d3"), 25940, "black pawn takes queen"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", moveOf("a7", "a8", QUEEN_PROMOTION), 25800, "queen promotion"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", moveOf("a7", "b8", QUEEN_PROMOTION), 26290,
       "queen promotion taking a rook"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", moveOf("a7", "a8", KNIGHT_PROMOTION), 24700, "knight promotion"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", moveOf("a7", "a8", BISHOP_PROMOTION), 24700, "bishop promotion"},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", moveOf("a7", "b8", ROOK_PROMOTION), 24990,
       "rook promotion taking a knight"},
      // Moves without gain are ordered by history, like quiet moves.
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", moveOf("e1", "d2"), HISTORY_VALUE, "king takes queen"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", moveOf("e5", "d6", 0, true), HISTORY_VALUE, "en passant"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", WHITE_SHORT_CASTLE, HISTORY_VALUE, "castling"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", moveOf("h1", "h5"), HISTORY_VALUE, "quiet move"},
  };
  for (const CaptureCase& c : cases) {
    // scoreMoves reads the victim from the board, so each case sets up its own position first.
    B.setupBoard(c.fen);
    EXPECT_EQ(c.expected, scoreOf(c.move)) << c.why;
  }
}

TEST_F(MoveOrderTest, HashPvAndKillerLevelsOverrideInThatOrder) {
  B.setupBoard("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  const Move capture = moveOf("e4", "d5");
  const Move quiet = moveOf("e4", "e5");

  Eval.killer[SOME_PLY] = capture;
  // The killer's 30000 replaces the capture score instead of adding to it.
  EXPECT_EQ(30000, scoreOf(capture)) << "a capture that is also the killer";
  EXPECT_EQ(25940, scoreOf(capture, SOME_PLY + 1)) << "the killer of another ply";
  Eval.pv[SOME_PLY] = capture;
  EXPECT_EQ(31000, scoreOf(capture)) << "the PV slot beats the killer";
  EXPECT_EQ(0, Eval.hashMoveHits);
  // hashMoveHits counts only the calls whose move equals the hash move: two of them here, while
  // the PV and killer matches above added nothing.
  EXPECT_EQ(32000, scoreOf(capture, SOME_PLY, capture)) << "the hash move beats everything";
  EXPECT_EQ(32000, scoreOf(quiet, SOME_PLY, quiet));
  EXPECT_EQ(2, Eval.hashMoveHits);
  EXPECT_EQ(HISTORY_VALUE, scoreOf(quiet, SOME_PLY, capture)) << "not the hash move";
  EXPECT_EQ(2, Eval.hashMoveHits);

  // The root list reads slot 0.
  Eval.pv[0] = quiet;
  // Ply 0 reads slot 0, so the root list is ordered by the first PV entry.
  EXPECT_EQ(31000, scoreOf(quiet, 0));
}

TEST_F(MoveOrderTest, QuiescenceAndDeepNodesUseNoSlot) {
  B.setupBoard("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  const Move quiet = moveOf("e4", "e5");
  // With every slot holding the move, any ply that does read a slot would score 31000; only the
  // plies from PLY_SLOTS upwards fall back to history.
  for (int ply = 0; ply < PLY_SLOTS; ply++) Eval.pv[ply] = Eval.killer[ply] = quiet;
  EXPECT_EQ(31000, scoreOf(quiet, PLY_SLOTS - 1));
  EXPECT_EQ(HISTORY_VALUE, scoreOf(quiet, QUIESCENCE_PLY));
  EXPECT_EQ(HISTORY_VALUE, scoreOf(quiet, PLY_SLOTS));
  EXPECT_EQ(HISTORY_VALUE, scoreOf(quiet, 200));
  EXPECT_EQ(32000, scoreOf(quiet, QUIESCENCE_PLY, quiet)) << "the hash move still counts";

  // Only the PV slot of the deepest ply holds the move: reading one slot past
  // the end (the next member, killer[0]) would find it.
  std::memset(&Eval, 0, sizeof Eval);
  Eval.killer[0] = quiet;
  EXPECT_EQ(HISTORY_VALUE, scoreOf(quiet, PLY_SLOTS));
}

TEST_F(MoveOrderTest, RecordingBeyondTheSlotsWritesNothing) {
  // Takes a byte copy of the zeroed Eval; after out-of-range records, including ply -1, the bytes
  // must compare equal.
  Evaluator before;
  std::memcpy(&before, &Eval, sizeof Eval);
  for (int ply : {PLY_SLOTS, PLY_SLOTS + 1, 500, QUIESCENCE_PLY, -1}) {
    Eval.recordPv(ply, 1234);
    Eval.recordKiller(ply, 1234);
  }
  EXPECT_EQ(0, std::memcmp(&before, &Eval, sizeof Eval));

  Eval.recordPv(0, 111);
  Eval.recordKiller(PLY_SLOTS - 1, 222);
  Eval.recordPv(PLY_SLOTS - 1, 333);
  EXPECT_EQ(111, Eval.pv[0]);
  EXPECT_EQ(222, Eval.killer[PLY_SLOTS - 1]);
  EXPECT_EQ(333, Eval.pv[PLY_SLOTS - 1]);
  // Recording the PV at ply 0 and the killer at the last ply left killer[0] at zero, so neither
  // write spills into a neighbouring array.
  EXPECT_EQ(0, Eval.killer[0]);
}

struct ScalingCase {
  int max;
  int value;
  int expected;
};

TEST_F(MoveOrderTest, HistoryIsScaledDownAbove20000) {
  B.setupBoard("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
  const Move quiet = moveOf("h1", "h5");
  // The cases fit a divisor of max / 10000 once max exceeds 20000: for max 35000 the divisor is 3,
  // and 12345 / 3 gives 4115. For max 2000000000 the divisor is 200000, bringing a value equal to
  // max down to 10000.
  const ScalingCase cases[] = {
      {0, 0, 0},
      {20000, 12345, 12345},   // as it stands
      {20000, 20000, 20000},   //
      {20001, 12345, 6172},    // divisor 2
      {20001, 20001, 10000},   //
      {35000, 12345, 4115},    // divisor 3
      {39999, 39999, 13333},   //
      {2000000000, 2000000000, 10000},
  };
  for (const ScalingCase& c : cases) {
    history.max = c.max;
    // Only the h1-to-h5 entry changes; every other entry keeps HISTORY_VALUE.
    history.value[squareOf("h1")][squareOf("h5")] = c.value;
    EXPECT_EQ(c.expected, scoreOf(quiet)) << c.max;
  }
}

TEST_F(MoveOrderTest, ListIsScoredInOrder) {
  B.setupBoard("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Move moves[MAX_MOVES];
  MOVESCORE out[MAX_MOVES];
  Move* end = B.getMoveList(moves);
  history.value[squareOf("g1")][squareOf("f3")] = 77;
  // The start position has no captures, and the zeroed slots match no generated move, so each
  // score is history alone; the output keeps the input order.
  ASSERT_EQ(20, Eval.scoreMoves(moves, end, out, 0, 0, &history));
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(moves[i], out[i].move);
    EXPECT_EQ(moves[i] == moveOf("g1", "f3") ? 77 : HISTORY_VALUE, out[i].score);
  }
  // An empty range, with start equal to end, scores nothing and returns 0.
  EXPECT_EQ(0, Eval.scoreMoves(moves, moves, out, 0, 0, &history));
}

// Fills a list with scores; move i is i + 1, so the moves show where entries went.
void fill(MOVESCORE* list, std::initializer_list<int> scores) {
  // Moves are numbered from 1, so a move value of 0 would show an entry that fill never wrote.
  short i = 0;
  for (int s : scores) {
    list[i].move = static_cast<short>(i + 1);
    list[i].score = static_cast<short>(s);
    i++;
  }
}

TEST(PopBestMoveTest, SwapsTheFirstBestEntryToStart) {
  MOVESCORE list[4];
  fill(list, {5, 9, 9, 3});
  // Only the first 9 is swapped to the front; the second 9 at index 2 stays where it is.
  C.popBestMove(list, 0, 4);
  const short moves[] = {2, 1, 3, 4};
  const short scores[] = {9, 5, 9, 3};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(moves[i], list[i].move);
    EXPECT_EQ(scores[i], list[i].score);
  }
}

TEST(PopBestMoveTest, LooksOnlyWithinItsRange) {
  MOVESCORE list[4];
  fill(list, {50, 1, 2, 99});
  // The range is [1, 3): the 50 at index 0 and the 99 at index 3 are ignored, and the 2 at index 2
  // is swapped to index 1.
  C.popBestMove(list, 1, 3);
  const short moves[] = {1, 3, 2, 4};
  for (int i = 0; i < 4; i++) EXPECT_EQ(moves[i], list[i].move);
}

TEST(PopBestMoveTest, NothingMovesWithoutAScoreAboveMinusInfinity) {
  MOVESCORE list[3];
  // Scores of -32000 and below never count as a best entry, so nothing is swapped.
  fill(list, {-32000, -32000, -32768});
  C.popBestMove(list, 0, 3);
  for (short i = 0; i < 3; i++) EXPECT_EQ(i + 1, list[i].move);
  // With start equal to end, the range is empty and the list is unchanged.
  C.popBestMove(list, 2, 2);  // empty range
  for (short i = 0; i < 3; i++) EXPECT_EQ(i + 1, list[i].move);
}

TEST(PopBestMoveTest, RepeatedStepsConsumeByScoreTiesInSwapOrder) {
  MOVESCORE list[5];
  fill(list, {3, 7, 7, 1, 7});
  // Trace of {3,7,7,1,7}: step 0 brings move 2 forward, giving 2,1,3,4,5. Step 1 takes the 7 of
  // move 3, giving 2,3,1,4,5. Step 2 takes the 7 of move 5, giving 2,3,5,4,1. Step 3 compares 1
  // with 3 and swaps, giving 2,3,5,1,4.
  for (int start = 0; start < 5; start++) C.popBestMove(list, start, 5);
  const short moves[] = {2, 3, 5, 1, 4};
  for (int i = 0; i < 5; i++) EXPECT_EQ(moves[i], list[i].move);
}

TEST_F(MoveOrderTest, GeneratedListComesOutCapturesFirst) {
  // White can take the queen with the pawn or the rook, the knight with the
  // queen, or play quietly; one quiet move is the killer of the ply.
  B.setupBoard("4k3/8/2n5/3q4/4P3/8/8/R2QK3 w - - 0 1");
  Move moves[MAX_MOVES];
  MOVESCORE list[MAX_MOVES];
  Move* end = B.getMoveList(moves);
  // A quiet killer scores 30000, which is above every capture score here, so it sorts ahead of the
  // pawn's capture.
  Eval.killer[SOME_PLY] = moveOf("a1", "a7");
  const int n = Eval.scoreMoves(moves, end, list, SOME_PLY, 0, &history);
  // Calling popBestMove once per position is a selection sort, leaving scores in non-increasing
  // order.
  for (int i = 0; i < n; i++) C.popBestMove(list, i, n);
  EXPECT_EQ(moveOf("a1", "a7"), list[0].move);
  EXPECT_EQ(moveOf("e4", "d5"), list[1].move);  // 25940
  // Queen takes queen scores 80 less than pawn takes queen.
  EXPECT_EQ(moveOf("d1", "d5"), list[2].move);  // 25860
  for (int i = 1; i < n; i++) EXPECT_GE(list[i - 1].score, list[i].score);
}

}  // namespace
