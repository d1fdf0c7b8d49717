// Making and unmaking moves and null moves: every field, the key rule, castling, en passant,
// promotions, the rights masks and the key history of very long lines.
#include <string>
#include <vector>

#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

// Fixture for the make and unmake tests: every move made through make is looked up among the
// generated moves, so a text the generator does not produce fails the test.
class BoardMakeMoveTest : public BoardTest {
 protected:
  // Makes the move with this text and checks the board; returns its record.
  UNDO make(const std::string& text) {
    const short m = findMove(B, text);
    const UNDO undo = B.doMove(m);
    expectConsistent(B, "after " + text);
    return undo;
  }
};

// The key rule: after a move, the key equals the key a fresh set-up of the new position gives,
// XORed with the Castling value held before the move. After e2e4 that value is 15; after e7e5 a
// second 15 is folded in and cancels the first, so the key matches the fresh one exactly.
TEST_F(BoardMakeMoveTest, DoublePushAndTheKeyRule) {
  setup(START_FEN);
  make("e2e4");
  // Squares count from a8 as 0 to h1 as 63, so e3 is file 4 plus 8 times 5 rows below the top: 44.
  EXPECT_EQ(B.EnPassant, 44);
  EXPECT_EQ(B.FiftyMoves, 0);
  EXPECT_EQ(B.HistoryIndex, 1);
  EXPECT_EQ(B.Side, BLACK);
  EXPECT_EQ(B.Castling, 15);
  Board fresh{};
  fresh.setupBoard("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(B.HashKey, fresh.HashKey ^ 15);
  // The history index moved to 1, and that slot holds the new key.
  EXPECT_EQ(B.KeyHistory[1], B.HashKey);
  make("e7e5");
  fresh.setupBoard("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  // e6 is square 20.
  EXPECT_EQ(B.EnPassant, 20);
  EXPECT_EQ(B.HashKey, fresh.HashKey);
}

// Each move folds in the rights held before it, so the expected difference is the XOR of those
// values: 15 before e1e2, then 12 before h8h7 gives 3, then 4 before a1a2 gives 7, and so on.
TEST_F(BoardMakeMoveTest, KeyFoldsInTheRightsBeforeEachMove) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  uint64_t folded = 0;
  for (const char* text : {"e1e2", "h8h7", "a1a2", "e8d8", "e2e1"}) {
    folded ^= (uint64_t)B.Castling;
    make(text);
    EXPECT_EQ(B.HashKey, setupKeyOf(B) ^ folded) << text;
  }
}

TEST_F(BoardMakeMoveTest, WhiteCastlesShort) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const Board before = B;
  const UNDO undo = B.doMove(WHITE_SHORT_CASTLE);
  expectConsistent(B, "e1g1");
  // The short castle puts the king on g1 (62) and moves the rook from h1 (63) to f1 (61); both of
  // White's rights, 1 and 2, go, which leaves 12.
  EXPECT_EQ(B.Squares[62], KING);
  EXPECT_EQ(B.Squares[63], EMPTY);
  EXPECT_EQ(B.Squares[61], ROOK);
  EXPECT_EQ(B.Squares[60], EMPTY);
  EXPECT_EQ(B.WhiteKingSquare, 62);
  EXPECT_EQ(B.Castled, WHITE_SHORT);
  EXPECT_EQ(B.Castling, 12);
  // The white score moves by both pieces' table entries: the king uses row Score[6] and the rook
  // row Score[2], indexed by square.
  EXPECT_EQ(B.WhiteScore, before.WhiteScore + Score[6][62] - Score[6][60] + Score[2][61] - Score[2][63]);
  EXPECT_EQ(B.HashKey, setupKeyOf(B) ^ 15);
  B.undoMove(WHITE_SHORT_CASTLE, undo);
  expectSameBoard(before, B, "undo e1g1");
  // expectSameBoard does not compare Castled, so its return to 0 is checked here.
  EXPECT_EQ(B.Castled, 0);
}

TEST_F(BoardMakeMoveTest, BlackCastlesLong) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  const Board before = B;
  const UNDO undo = B.doMove(BLACK_LONG_CASTLE);
  expectConsistent(B, "e8c8");
  // The long castle takes the king from e8 to c8 (2) and the rook from a8 to d8 (3).
  EXPECT_EQ(B.Squares[2], -KING);
  EXPECT_EQ(B.Squares[3], -ROOK);
  EXPECT_EQ(B.Squares[0], EMPTY);
  EXPECT_EQ(B.BlackKingSquare, 2);
  EXPECT_EQ(B.Castled, BLACK_LONG);
  // Only White's rights, 1 and 2, remain: 15 & 3.
  EXPECT_EQ(B.Castling, 15 & 3);
  B.undoMove(BLACK_LONG_CASTLE, undo);
  expectSameBoard(before, B, "undo e8c8");
}

TEST_F(BoardMakeMoveTest, EnPassantCapture) {
  setup("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
  // d6, the square the black pawn passed over, is 19.
  ASSERT_EQ(B.EnPassant, 19);
  const Board before = B;
  const short m = findMove(B, "e5d6");
  EXPECT_TRUE(isSpecialMove(m));
  const UNDO undo = B.doMove(m);
  expectConsistent(B, "e5d6");
  // The taken pawn stood on d5 (27), not on the target square, and leaves both the square array
  // and BlackPawns.
  EXPECT_EQ(B.Squares[27], EMPTY);
  EXPECT_EQ(B.Squares[19], PAWN);
  EXPECT_EQ(B.BlackPawns & ((Bitboard)1 << 27), 0u);
  // An en passant capture records no captured piece; the move's special bit, checked above, marks
  // it, and undo still puts the black pawn back on d5.
  EXPECT_EQ(undo.captured, 0);
  // Black pieces use score row 7 minus their code, so the black pawn (-1) uses row 8.
  EXPECT_EQ(B.BlackScore, before.BlackScore - Score[8][27]);
  EXPECT_EQ(B.FiftyMoves, 0);
  EXPECT_EQ(B.HashKey, setupKeyOf(B) ^ 15);
  B.undoMove(m, undo);
  expectSameBoard(before, B, "undo e5d6");
  EXPECT_EQ(B.Squares[27], -PAWN);
}

TEST_F(BoardMakeMoveTest, Promotions) {
  struct Case {
    const char* move;
    int piece;
    int row;
  };
  // Each case's row is the score row of the promoted piece, which for White equals its piece code.
  const Case cases[] = {{"e7e8n", KNIGHT, 3}, {"e7e8q", QUEEN, 5}, {"e7e8r", ROOK, 2}, {"e7e8b", BISHOP, 4}};
  for (const Case& c : cases) {
    setup("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    const Board before = B;
    const short m = findMove(B, c.move);
    const UNDO undo = B.doMove(m);
    expectConsistent(B, c.move);
    EXPECT_EQ(B.Squares[4], c.piece) << c.move;
    // The pawn's row-1 entry on e7 (12) leaves the score and the new piece's entry on e8 (4) comes
    // in.
    EXPECT_EQ(B.WhiteScore, before.WhiteScore + Score[c.row][4] - Score[1][12]) << c.move;
    EXPECT_EQ(B.HashKey, setupKeyOf(B)) << c.move;  // no rights: the folded-in value is 0
    B.undoMove(m, undo);
    expectSameBoard(before, B, c.move);
  }
  // A promotion that captures does both.
  setup("k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1");
  const Board before = B;
  const short m = findMove(B, "e7d8q");
  const UNDO undo = B.doMove(m);
  expectConsistent(B, "e7d8q");
  // captured holds the taken piece's signed code, so a black rook is -ROOK.
  EXPECT_EQ(undo.captured, -ROOK);
  EXPECT_EQ(B.Squares[3], QUEEN);
  EXPECT_EQ(B.WhiteScore, before.WhiteScore + Score[5][3] - Score[1][12]);
  // Black loses the rook's entry, row 9 for code -2, on d8 (3).
  EXPECT_EQ(B.BlackScore, before.BlackScore - Score[9][3]);
  B.undoMove(m, undo);
  expectSameBoard(before, B, "undo e7d8q");
}

TEST_F(BoardMakeMoveTest, CastlingRightsMasks) {
  struct Case {
    const char* fen;
    const char* move;
    int castling;
  };
  // Bit 1 is White's a1 side, 2 White's h1 side, 4 Black's a8 side and 8 Black's h8 side. A king
  // move clears both bits of its colour. A move from or to a corner clears that corner's bit, so a
  // rook taking the far rook, as in h1h8, clears two: 13 & 7 = 5.
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d2", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1", 14},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 13 & 7},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 14 & 11},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 11 & 14},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 7 & 13},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8e7", 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8b8", 11},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8g8", 7},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1g1", 13},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", 14},
      // A bishop taking the rook in the corner takes the right away.
      {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2a8", 11},
      {"r3k2r/6b1/8/8/8/8/8/R3K2R b KQkq - 0 1", "g7a1", 14},
      // Moves that touch no corner keep the rights.
      {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2f3", 15},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    make(c.move);
    EXPECT_EQ(B.Castling, c.castling) << c.fen << " " << c.move;
  }
}

TEST_F(BoardMakeMoveTest, CapturedHoldsTheSignedCode) {
  setup("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
  // A capture by White yields a negative code and a capture by Black a positive one.
  EXPECT_EQ(B.doMove(findMove(B, "d2d5")).captured, -QUEEN);
  setup("4k3/8/8/3r4/8/8/3R4/4K3 b - - 0 1");
  EXPECT_EQ(B.doMove(findMove(B, "d5d2")).captured, ROOK);
}

// From 10, quiet piece moves add one and a pawn move or a capture resets the counter to 0. A null
// move adds one, and its undo restores the value.
TEST_F(BoardMakeMoveTest, FiftyMoveCounter) {
  setup("4k3/4p3/8/3n4/8/8/4P3/R3K3 w - - 0 1");
  B.FiftyMoves = 10;
  make("a1a2");
  EXPECT_EQ(B.FiftyMoves, 11);
  make("d5c3");
  EXPECT_EQ(B.FiftyMoves, 12);
  make("e2e3");
  EXPECT_EQ(B.FiftyMoves, 0);
  make("c3e2");
  EXPECT_EQ(B.FiftyMoves, 1);
  make("e1e2");  // a capture
  EXPECT_EQ(B.FiftyMoves, 0);
  const UNDO undo = B.doNullMove();
  EXPECT_EQ(B.FiftyMoves, 1);
  B.undoNullMove(undo);
  EXPECT_EQ(B.FiftyMoves, 0);
}

TEST_F(BoardMakeMoveTest, LargeCountersComeBackExactly) {
  // The counts sit at and past the ends of the signed and unsigned byte ranges, and 40000 lies
  // past the signed 16-bit range; each must come back unchanged through the undo record.
  for (int count : {127, 128, 255, 40000}) {
    setup(START_FEN);
    B.FiftyMoves = count;
    const short m = findMove(B, "g1f3");
    const UNDO undo = B.doMove(m);
    EXPECT_EQ(B.FiftyMoves, count + 1);
    B.undoMove(m, undo);
    EXPECT_EQ(B.FiftyMoves, count);
  }
}

TEST_F(BoardMakeMoveTest, NullMove) {
  setup("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  // Castled is given a value to show that the null move and its undo leave it alone;
  // expectSameBoard does not compare it.
  B.Castled = 2;
  const Board before = B;
  const UNDO undo = B.doNullMove();
  EXPECT_EQ(B.EnPassant, -1);
  EXPECT_EQ(B.Side, WHITE);
  // The side term is 1, the e3 term leaves with the en passant square, and no rights value is
  // folded in, unlike a real move.
  EXPECT_EQ(B.HashKey, before.HashKey ^ H.EnPassantKeys[44] ^ 1);
  EXPECT_EQ(B.HistoryIndex, 1);
  EXPECT_EQ(B.KeyHistory[1], B.HashKey);
  EXPECT_EQ(B.Castling, before.Castling);
  EXPECT_EQ(B.Castled, 2);
  EXPECT_EQ(B.WhiteScore, before.WhiteScore);
  EXPECT_EQ(B.BlackScore, before.BlackScore);
  expectConsistent(B, "null move");
  B.undoNullMove(undo);
  expectSameBoard(before, B, "undo null move");
  EXPECT_EQ(B.Castled, 2);
}

// The knight shuffle g1f3 g8f6 f3g1 f6g8 of the side to move, from wherever its knight stands.
short shuffleMove() {
  // White plays g1f3 while its knight is at home and f3g1 otherwise, and Black does the same with
  // g8f6 and f6g8, so the position repeats every four plies.
  if (B.Side == WHITE) return findMove(B, B.Squares[squareOf("g1")] == KNIGHT ? "g1f3" : "f3g1");
  return findMove(B, B.Squares[squareOf("g8")] == -KNIGHT ? "g8f6" : "f6g8");
}

// A line of play far longer than the key history, with a null move every seventh ply: the
// history stays inside its array, keeps the recent keys the repetition tests need, and every
// move can still be taken back.
TEST_F(BoardMakeMoveTest, VeryLongLineKeepsTheRecentKeys) {
  setup(START_FEN);
  const Board start = B;
  const int plies = 2600;
  std::vector<short> moves;
  std::vector<UNDO> undos;
  std::vector<int> fifty;
  for (int ply = 0; ply < plies; ++ply) {
    // The counter before each ply is kept so it can be checked on the way back.
    fifty.push_back(B.FiftyMoves);
    // Plies 6, 13, 20 and so on are null moves, stored as move 0.
    moves.push_back(ply % 7 == 6 ? 0 : shuffleMove());
    undos.push_back(moves.back() ? B.doMove(moves.back()) : B.doNullMove());
    ASSERT_LT(B.HistoryIndex, KEY_HISTORY_SIZE);
    ASSERT_EQ(B.KeyHistory[B.HistoryIndex], B.HashKey);
  }
  // No pawn move or capture occurs, and null moves count too, so the counter grows by one each
  // ply.
  EXPECT_EQ(B.FiftyMoves, plies);
  for (int ply = plies - 1; ply >= 0; --ply) {
    if (moves[ply])
      B.undoMove(moves[ply], undos[ply]);
    else
      B.undoNullMove(undos[ply]);
    ASSERT_EQ(B.FiftyMoves, fifty[ply]);
    ASSERT_GE(B.HistoryIndex, 0);
    ASSERT_EQ(B.KeyHistory[B.HistoryIndex], B.HashKey);
    // The draw checks run at every history index on the way back; their results are not checked.
    B.checkDraw();
    B.checkHalfDraw();
  }
  Board expected = start;
  // The history index need not return to its start value, so it is taken from the board and the
  // other fields are compared.
  expected.HistoryIndex = B.HistoryIndex;
  expectSameBoard(expected, B, "after taking back the long line");
  expectConsistent(B, "after taking back the long line");
}

TEST_F(BoardMakeMoveTest, RepetitionsAreSeenAfterTheHistoryIsFull) {
  setup(START_FEN);
  for (int ply = 0; ply < 1010; ++ply) B.doMove(shuffleMove());
  ASSERT_LT(B.HistoryIndex, KEY_HISTORY_SIZE);
  // FiftyMoves bounds how far back the checks look. The shuffle repeats every four plies, so at 8
  // two earlier copies of the position are within reach and checkDraw reports a draw. At 4 only
  // one is, which checkHalfDraw accepts and checkDraw does not.
  B.FiftyMoves = 99;
  EXPECT_EQ(B.checkDraw(), 1);
  B.FiftyMoves = 8;
  EXPECT_EQ(B.checkDraw(), 1);
  B.FiftyMoves = 4;
  EXPECT_EQ(B.checkHalfDraw(), 1);
  EXPECT_EQ(B.checkDraw(), 0);
}

}  // namespace
