/*
 * Tests how the parser reads and writes move text: printMove turns a 16-bit move code into
 * coordinates, parseMove reads capital coordinate text, parseSanMove reads algebraic text, and
 * prepareSan trims trailing marks. Each fixture test puts a position on the global board B, zeroes
 * the game record, and runs a reader with standard output captured so its message can be compared
 * exactly. Refused texts must leave board, key history and record as they were. Accepted moves
 * must be played and stored in G.gameMoves.
 */
#include <gtest/gtest.h>

#include <string>

#include "BoardTestSupport.h"
#include "board/Board.h"
#include "frontend/Parser.h"
#include "search/Game.h"

namespace {

using boardtest::START_FEN;

// Captures what printMove writes for a code laid out as from square + 64 * to square + 4096 *
// promotion, with squares counted from a8 = 0, so e2 is 52 and e4 is 36.
std::string printed(short move) {
  ::testing::internal::CaptureStdout();
  P.printMove(move);
  return ::testing::internal::GetCapturedStdout();
}

int count(const std::string& text, const std::string& part) {
  int found = 0;
  // The search resumes one character after each hit, so overlapping occurrences are each counted.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) found++;
  return found;
}

class MoveText : public ::testing::Test {
 public:
  void SetUp() override {
    boardtest::prepareTables();
    setUp(START_FEN);
  }

  // Resets the move count as well as the board, so each position's record checks start from zero
  // plies.
  void setUp(const char* fen) {
    B.setupBoard(fen);
    G.moveCount = 0;
  }

  // Runs a reader, keeping what it printed.
  template <typename Read>
  int read(Read reader, const char* text) {
    ::testing::internal::CaptureStdout();
    // The capture ends before any assertion runs, so a failing check cannot leave output captured.
    const int result = reader(text);
    output = ::testing::internal::GetCapturedStdout();
    return result;
  }
  int coordinate(const char* text) {
    return read([](const char* t) { return P.parseMove(t); }, text);
  }
  int san(const char* text) {
    return read([](const char* t) { return P.parseSanMove(t); }, text);
  }

  // A refused text leaves position, key history and game record as they were.
  void expectRefusedUnchanged(int (MoveText::*reader)(const char*), const char* text) {
    // A full copy, compared field by field after the refusal.
    Board before = B;
    const int plies = G.moveCount;
    EXPECT_EQ(0, (this->*reader)(text)) << text;
    boardtest::expectSameBoard(before, B, text);
    EXPECT_EQ(plies, G.moveCount) << text;
  }

  std::string output;
};

TEST(PrintMove, Codes) {
  EXPECT_EQ("e2e4", printed(52 + 64 * 36));
  EXPECT_EQ("e7e8q", printed(12 + 64 * 4 + 4096));
  EXPECT_EQ("a2a1n", printed(48 + 64 * 56 + 4 * 4096));
  // 0x8FBC is the flag bit 0x8000 plus 4028 = 60 + 64 * 62, which is e1 to g1, so castling prints
  // as the king's two-square move.
  EXPECT_EQ("e1g1", printed(static_cast<short>(0x8FBC)));
  EXPECT_EQ("e5d6", printed(static_cast<short>(0x8000 | (28 + 64 * 19))));
  EXPECT_EQ("a8a8", printed(0));
  EXPECT_EQ("e2e4", printed(52 + 64 * 36 + 5 * 4096));  // promotion values 5 to 7 print nothing
  // As a short, -1 has every bit set: from 63, to 63 and promotion value 7, which prints no
  // letter.
  EXPECT_EQ("h1h1", printed(-1));
}

TEST_F(MoveText, CoordinateMovePlaysAndRecords) {
  EXPECT_EQ(1, coordinate("E2E4"));
  EXPECT_EQ("", output);
  EXPECT_EQ(1, G.moveCount);
  // 2356 = 52 + 64 * 36, the code of e2e4.
  EXPECT_EQ(2356, G.gameMoves[0]);
  EXPECT_EQ(EMPTY, B.pieceOnBoard(52));
  EXPECT_EQ(PAWN, B.pieceOnBoard(36));
  EXPECT_EQ(BLACK, B.getSide());
}

TEST_F(MoveText, CoordinateRefusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"E2E", "Illegal move (ill formatted): E2E\n"},
      {"", "Illegal move (ill formatted): \n"},
      {"E2E4QQ", "Illegal move (ill formatted): E2E4QQ\n"},
      {"E9E4", "Illegal move (move not on the board): E9E4\n"},
      {"I2E4", "Illegal move (move not on the board): I2E4\n"},
      {"e2e4", "Illegal move (move not on the board): e2e4\n"},
      {"E2E4X", "Illegal move (Illegal Promotion): E2E4X\n"},
      {"E2E4q", "Illegal move (Illegal Promotion): E2E4q\n"},
  };
  // Coordinate text is read in capitals: lower-case "e2e4" counts as off the board, and a
  // lower-case promotion letter is refused.
  for (const auto& c : cases) {
    expectRefusedUnchanged(&MoveText::coordinate, c.text);
    EXPECT_EQ(c.message, output);
  }
}

TEST_F(MoveText, ImpossibleMoveListsEveryGeneratedMove) {
  expectRefusedUnchanged(&MoveText::coordinate, "E2E5");
  // 1844 = 52 + 64 * 28 (e2 to e5); after that line, each of the 20 moves from the start is listed
  // as tried.
  EXPECT_EQ(0u, output.find("Illegal move (impossible move): E2E5\nAlso known as: 1844\ntried move: "));
  EXPECT_EQ(20, count(output, "tried move: "));
  EXPECT_EQ(0, count(output, "tried Illegal move: "));
  EXPECT_NE(std::string::npos, output.find("tried move: 2356\n"));
}

TEST_F(MoveText, IllegalMovesAreListedAsSuch) {
  // The white king on e1 is held by a rook on e8 in front of the bishop on e2.
  setUp("4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1");
  // The e2 bishop is pinned, so its generated moves show up among the tried illegal ones.
  expectRefusedUnchanged(&MoveText::coordinate, "E2E3");
  EXPECT_NE(std::string::npos, output.find("tried Illegal move: "));
  EXPECT_NE(std::string::npos, output.find("tried move: "));
}

TEST_F(MoveText, MoveIntoCheckIsRefused) {
  setUp("4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1");
  expectRefusedUnchanged(&MoveText::coordinate, "E2D3");
  EXPECT_EQ("Illegal move (Check): E2D3\n", output);
}

TEST_F(MoveText, CoordinateSpecialMoves) {
  // One position allows a promotion on b7, en passant onto d6 and both castlings, so it is set
  // again before each move.
  setUp("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(0, coordinate("B7B8"));  // a promotion needs its letter
  EXPECT_EQ(1, coordinate("B7A8N"));
  EXPECT_EQ(KNIGHT, B.pieceOnBoard(0));
  setUp("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(1, coordinate("E5D6"));
  // En passant carries the flag bit 0x8000 over 28 + 64 * 19 (e5 to d6), the same code printMove
  // reads.
  EXPECT_EQ(0x8000 | (28 + 64 * 19), static_cast<unsigned short>(G.gameMoves[0]));
  EXPECT_EQ(EMPTY, B.pieceOnBoard(27));  // the passed pawn is taken
  setUp("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(1, coordinate("E1G1"));
  EXPECT_EQ(static_cast<short>(0x8FBC), G.gameMoves[0]);
  EXPECT_EQ(ROOK, B.pieceOnBoard(61));
}

TEST_F(MoveText, SanMovesFromTheStart) {
  // The reader returns the code it played: g1 = 62, f3 = 45.
  EXPECT_EQ(62 + 64 * 45, san("Nf3"));
  EXPECT_EQ(1, G.moveCount);
  EXPECT_EQ(11 + 64 * 27, san("d5"));  // d7d5
  EXPECT_EQ(52 + 64 * 36, san("e4"));
  EXPECT_EQ(3, G.moveCount);
}

TEST_F(MoveText, SanRefusals) {
  const struct {
    const char* text;
    const char* firstLine;
    // When knownAs is not -1, it is the code the text was read as, e.g. Pe4 gives 2304 = 0 + 64 *
    // 36.
    int knownAs;  // -1: refused before the move list is looked at
  } cases[] = {
      {"Pe4", "Illegal move (impossible move): Pe4\n", 2304},
      {"O-O", "Illegal move (impossible move): O-O\n", 388},
      {"O-O-O", "Illegal move (impossible move): O-O-O\n", 132},
      {"OO", "Illegal move (impossible move): OO\n", 0},
      {"Nf3xyz", "Illegal move (move not on the board): Nf3xyz\n", -1},
      {"Nbc1d2e", "Illegal move (impossible move): Nbc1d2e\n", 0},
      {"", "Illegal move (impossible move): \n", 0},
      {"E4", "Illegal move (move not on the board): E4\n", -1},
      {"0-0", "Illegal move (move not on the board): 0-0\n", -1},
      {"Nf3+", "Illegal move (move not on the board): Nf3+\n", -1},
      {"e8=K", "Illegal move (Illegal Promotion): e8=K\n", -1},
      {"exd8=q", "Illegal move (Illegal Promotion): exd8=q\n", -1},
      {"Nxxf3", "Illegal move (move not on the board): Nxxf3\n", -1},
      {"Ng1xz3", "Illegal move (move not on the board): Ng1xz3\n", -1},
  };
  for (const auto& c : cases) {
    expectRefusedUnchanged(&MoveText::san, c.text);
    EXPECT_EQ(0u, output.find(c.firstLine)) << output;
    if (c.knownAs >= 0) {
      EXPECT_NE(std::string::npos, output.find("Also known as: " + std::to_string(c.knownAs) + "\n"));
      EXPECT_EQ(20, count(output, "tried move: ")) << c.text;
    } else {
      // Texts refused before the move list is searched print exactly one line and list no tried
      // moves.
      EXPECT_EQ(c.firstLine, output);
    }
  }
}

TEST_F(MoveText, SanForms) {
  const struct {
    const char* fen;
    const char* text;
    const char* played;
  } cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
      {"4k3/8/8/8/8/8/8/1N1K1N2 w - - 0 1", "Nbd2", "b1d2"},
      {"4k3/8/8/8/8/8/8/1N1K1N2 w - - 0 1", "Nfd2", "f1d2"},
      {"4k3/8/8/8/8/1N6/8/1N1K4 w - - 0 1", "N1d2", "b1d2"},
      {"4k3/8/8/8/8/1N6/8/1N1K4 w - - 0 1", "N3d2", "b3d2"},
      {"4k3/8/8/8/8/1N6/8/1N1K4 w - - 0 1", "Nb1xd2", "b1d2"},
      {"4k3/8/8/8/8/1N6/8/1N1K4 w - - 0 1", "N1xd2", "b1d2"},
      {"4k3/8/8/8/8/1N6/8/1N1K4 w - - 0 1", "Nb3d2", "b3d2"},
      {"3qk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c8=R", "c7c8r"},
      {"3qk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "cxd8=N", "c7d8n"},
      {"3qk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c8", "c7c8q"},  // without '=' the queen comes first
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O", "e1g1"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O", "e1c1"},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "OXO-O", "e8c8"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Kd2", "e1d2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.text);
    setUp(c.fen);
    const int move = san(c.text);
    // ASSERT stops the whole test at the first text that fails, so the output and record checks
    // below never run on a refused move.
    ASSERT_NE(0, move) << output;
    EXPECT_EQ("", output);
    EXPECT_EQ(c.played, printed(static_cast<short>(move)));
    // The record stores the code as a short, so the comparison narrows the returned int the same
    // way.
    EXPECT_EQ(static_cast<short>(move), G.gameMoves[0]);
  }
}

TEST_F(MoveText, SanEnPassantAndCastlingCodesAreNegative) {
  // The flag bit 15 makes these codes negative once san returns them as signed values.
  setUp("4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1");
  const int enPassant = san("exd6");
  EXPECT_LT(enPassant, 0);
  EXPECT_EQ("e5d6", printed(static_cast<short>(enPassant)));
  EXPECT_EQ(EMPTY, B.pieceOnBoard(27));
  setUp("4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1");
  EXPECT_LT(san("O-O"), 0);
}

TEST_F(MoveText, SanAmbiguousTextPlaysTheFirstLegalCandidate) {
  // Knights on e2 and b1 both reach c3; the one on e2, generated first, is pinned.
  setUp("4r2k/8/8/8/8/8/4N3/1N2K3 w - - 0 1");
  // Candidates are tried in generation order; the pinned e2 knight fails the check test and the b1
  // knight is played.
  const int move = san("Nc3");
  EXPECT_EQ("b1c3", printed(static_cast<short>(move))) << output;
}

TEST_F(MoveText, SanRefusesWhenEveryCandidateIsIllegal) {
  setUp("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1");
  expectRefusedUnchanged(&MoveText::san, "Nd4");
  // 2240 = 0 + 64 * 35, the destination d4 with no source square; no "(Check)" message appears
  // even though the only candidate is pinned.
  EXPECT_EQ(0u, output.find("Illegal move (impossible move): Nd4\nAlso known as: 2240\n"));
  EXPECT_EQ(std::string::npos, output.find("(Check)"));
}

TEST(PrepareSan, CutsMarks) {
  const struct {
    const char* text;
    const char* prepared;
  } cases[] = {
      {"Nf3+", "Nf3"}, {"e8=Q#", "e8=Q"}, {"Bb5!?", "Bb5"}, {"Qxf7#", "Qxf7"},
      {"+", ""},       {"e4", "e4"},      {"d4?!", "d4"},   {"", ""},
  };
  for (const auto& c : cases) {
    // Sixteen bytes hold the longest case text and its terminator, as prepareSan edits the text in
    // place.
    char text[16];
    strcpy(text, c.text);
    P.prepareSan(text);
    EXPECT_STREQ(c.prepared, text) << c.text;
  }
}

}  // namespace
