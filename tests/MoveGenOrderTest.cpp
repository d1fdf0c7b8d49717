// The three generators: their sets and their fixed order, and the room they may fill.
#include <string>

#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

class MoveGenOrderTest : public BoardTest {
 protected:
  std::string captures() {
    short moves[MAX_MOVES];
    return listText(moves, B.getCaptureList(moves));
  }
  std::string evasions() {
    short moves[MAX_MOVES];
    return listText(moves, B.getOutOfCheck(moves));
  }
};

TEST_F(MoveGenOrderTest, StartPosition) {
  setup(START_FEN);
  EXPECT_EQ(moveListText(B),
            "a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 "
            "b1a3 b1c3 g1f3 g1h3");
  EXPECT_EQ(captures(), "");
}

TEST_F(MoveGenOrderTest, BlackAfterE4) {
  setup("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(moveListText(B),
            "a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6 a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 g7g5 h7h5 "
            "b8a6 b8c6 g8f6 g8h6");
}

TEST_F(MoveGenOrderTest, PromotionsCapturesBeforePushes) {
  setup("r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(moveListText(B),
            "b7a8q b7a8r b7a8b b7a8n b7c8q b7c8r b7c8b b7c8n b7b8q b7b8r b7b8b b7b8n "
            "e1d2 e1e2 e1f2 e1d1 e1f1");
  EXPECT_EQ(captures(), "b7a8q b7c8q b7b8q");
}

TEST_F(MoveGenOrderTest, BlockedPushes) {
  setup("4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1");
  EXPECT_EQ(moveListText(B).substr(0, 4), "e2e3");
  EXPECT_EQ(moveListText(B).find("e2e4"), std::string::npos);
  setup("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1");
  EXPECT_EQ(moveListText(B).find("e2e"), std::string::npos);
}

TEST_F(MoveGenOrderTest, SinglesAndDoublesInterleaveByTarget) {
  // Pawns on a3 and b2: targets a4 (single) and b4 (double) come before b3.
  setup("4k3/8/8/8/8/P7/1P6/4K3 w - - 0 1");
  EXPECT_EQ(moveListText(B), "a3a4 b2b4 b2b3 e1d2 e1e2 e1f2 e1d1 e1f1");
  // Black starts with its least advanced pawns.
  setup("4k3/1p6/p7/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(moveListText(B), "b7b6 a6a5 b7b5 e8d8 e8f8 e8d7 e8e7 e8f7");
}

TEST_F(MoveGenOrderTest, CastlingComesFirstAndIsNotTestedForCheck) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(moveListText(B).substr(0, 9), "e1g1 e1c1");
  std::vector<short> moves = moveList(B);
  EXPECT_EQ(moves[0], WHITE_SHORT_CASTLE);
  EXPECT_EQ(moves[1], WHITE_LONG_CASTLE);
  // In check from e2, castling is still generated; the evasions follow their own order.
  setup("r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1");
  moves = moveList(B);
  EXPECT_EQ(moves[0], WHITE_SHORT_CASTLE);
  EXPECT_EQ(moves[1], WHITE_LONG_CASTLE);
  EXPECT_EQ(evasions(), "e1d2 e1e2 e1f2 e1d1 e1f1 a1a5 a1b1 a1c1 a1d1 h1h4 h1f1 h1g1");
  // Black's castling codes.
  setup("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  moves = moveList(B);
  EXPECT_EQ(moves[0], BLACK_SHORT_CASTLE);
  EXPECT_EQ(moves[1], BLACK_LONG_CASTLE);
  // Blocked paths: b1 occupied stops the long castling, g8 the short one.
  setup("r3k1nr/8/8/8/8/8/8/RN2K2R w KQkq - 0 1");
  EXPECT_EQ(moveListText(B).substr(0, 5), "e1g1 ");
  EXPECT_EQ(moveListText(B).find("e1c1"), std::string::npos);
}

TEST_F(MoveGenOrderTest, EnPassantOnlyInTheFullList) {
  setup("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
  ASSERT_EQ(B.EnPassant, 19);
  const std::vector<short> moves = moveList(B);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moveText(moves[0]), "e5d6");
  EXPECT_EQ(moves[0], (short)(28 | 19 << 6 | MOVE_SPECIAL));
  ASSERT_TRUE(B.inCheck());
  EXPECT_EQ(evasions(), "e4d5 e4f5 e4d4 e4f4 e4d3 e4e3 e4f3");
  EXPECT_EQ(captures(), "e5d6 e4d5");
}

// Every group has moves here: castling, a pawn with an ordinary and an en-passant capture,
// pushes, king, knight, two rooks, a bishop and a queen, each group in its place.
TEST_F(MoveGenOrderTest, EveryGroupInItsPlace) {
  setup("4k3/8/5n2/3pP3/2B5/2NQ4/1P6/R3K2R w KQ d6 0 1");
  const struct {
    const char* group;
    const char* moves;
  } groups[] = {
      {"castling", "e1g1 e1c1"},
      {"pawn captures, en passant last", "e5f6 e5d6"},
      {"pushes by target", "e5e6 b2b4 b2b3"},
      {"king", "e1d2 e1e2 e1f2 e1d1 e1f1"},
      {"knight", "c3b5 c3d5 c3a4 c3e4 c3a2 c3e2 c3b1 c3d1"},
      {"rook a1", "a1a8 a1a7 a1a6 a1a5 a1a4 a1a3 a1a2 a1b1 a1c1 a1d1"},
      {"rook h1", "h1h8 h1h7 h1h6 h1h5 h1h4 h1h3 h1h2 h1f1 h1g1"},
      {"bishop", "c4a6 c4b5 c4d5 c4b3 c4a2"},
      {"queen", "d3h7 d3g6 d3d5 d3f5 d3d4 d3e4 d3e3 d3f3 d3g3 d3h3 d3c2 d3d2 d3e2 d3b1 d3d1 d3f1"},
  };
  const std::vector<short> moves = moveList(B);
  ASSERT_EQ(60u, moves.size());
  size_t next = 0;
  for (const auto& g : groups) {
    const size_t count = (std::string(g.moves).size() + 1) / 5;  // four letters and a blank each
    ASSERT_LE(next + count, moves.size()) << g.group;
    EXPECT_EQ(g.moves, listText(moves.data() + next, moves.data() + next + count)) << g.group;
    next += count;
  }
  EXPECT_EQ(moves[3], (short)(28 | 19 << 6 | MOVE_SPECIAL));  // e5d6 is the en-passant code
  EXPECT_EQ(captures(), "e5f6 e5d6 c3d5 c4d5 d3d5");
}

TEST_F(MoveGenOrderTest, CaptureListKeepsOnlyCapturesAndQueenPromotions) {
  setup(KIWIPETE_FEN);
  EXPECT_EQ(captures(), "d5e6 g2h3 e5d7 e5f7 e5g6 e2a6 f3f6 f3h3");
  setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1");
  EXPECT_EQ(captures(), "e6d5 b4c3 h3g2 b6d5 f6d5 f6e4 a6e2");
}

TEST_F(MoveGenOrderTest, EvasionsGiveOnlyTheQueenPromotion) {
  setup("1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1");  // the rook on b8 checks along the b-file
  ASSERT_TRUE(B.inCheck());
  EXPECT_EQ(evasions(), "a7b8q b1a2 b1b2 b1c2 b1a1 b1c1");
}

TEST_F(MoveGenOrderTest, EvasionsTakeACheckingKnight) {
  setup("4k3/8/8/8/8/3n4/2B1P3/4K1N1 w - - 0 1");
  ASSERT_TRUE(B.inCheck());
  // The bishop's b1 and d1 lie on lines from the king: generated, refused once made.
  EXPECT_EQ(evasions(), "e2d3 e1d2 e1f2 e1d1 e1f1 c2d3 c2b1 c2d1");
}

TEST_F(MoveGenOrderTest, NothingToMoveReturnsTheStart) {
  setup("8/8/8/8/8/8/8/8 w - - 0 1");
  short moves[MAX_MOVES];
  EXPECT_EQ(B.getMoveList(moves), moves);
  EXPECT_EQ(B.getCaptureList(moves), moves);
  EXPECT_EQ(B.getOutOfCheck(moves), moves);
  setup("k7/P7/K7/8/8/8/8/8 b - - 0 1");  // stalemate: every king move is generated, none legal
  EXPECT_EQ(moveListText(B), "a8b8 a8a7 a8b7");
}

// The most moves known for any placement (28 queens round an empty centre) stay in the room,
// and no generator writes past it.
TEST_F(MoveGenOrderTest, CrowdedPositionsStayInTheList) {
  for (const char* fen : {"QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQQ w - - 0 1",
                          "qqqqqqqq/q6q/q6q/q6q/q6q/q6q/q6q/qqqqqqqq b - - 0 1",
                          "QQQQQQQQ/Q6Q/Q6Q/Q2k3Q/Q6Q/Q6Q/Q6Q/QQQQQQQK b - - 0 1"}) {
    setup(fen);
    short moves[MAX_MOVES + 50];
    for (short& m : moves) m = 0x5555;
    short* ends[3] = {B.getMoveList(moves), nullptr, nullptr};
    EXPECT_LE(ends[0] - moves, MAX_MOVES) << fen;
    ends[1] = B.getCaptureList(moves);
    ends[2] = B.getOutOfCheck(moves);
    for (short* end : ends) EXPECT_LE(end - moves, MAX_MOVES) << fen;
    for (int i = MAX_MOVES; i < MAX_MOVES + 50; ++i) EXPECT_EQ(moves[i], 0x5555) << fen;
  }
  setup("QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQQ w - - 0 1");
  EXPECT_EQ(moveList(B).size(), 288u);
}

}  // namespace
