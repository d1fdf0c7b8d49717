// Set-up from FEN, the accessors, the board print, FEN output, the rotations and the letter decoder.
#include <string>

#include "board/Utils.h"
#include "tests/BoardTestSupport.h"

using namespace boardtest;

namespace {

// The position after 1. e4, with e3 (44) as its en passant square.
const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
// The start position's key under the keys drawn in prepareTables; the other expected keys below
// are built from it by XOR.
const uint64_t START_KEY = 0x06737CEC37608C88ull;

class BoardSetupTest : public BoardTest {};

TEST_F(BoardSetupTest, StartPositionFields) {
  setup(START_FEN);
  EXPECT_EQ(B.Side, WHITE);
  EXPECT_EQ(B.Castling, 15);
  EXPECT_EQ(B.EnPassant, -1);
  EXPECT_EQ(B.FiftyMoves, 0);
  EXPECT_EQ(B.HistoryIndex, 0);
  EXPECT_EQ(B.KeyHistory[0], B.HashKey);
  // The kings stand on e1 (60) and e8 (4).
  EXPECT_EQ(B.WhiteKingSquare, 60);
  EXPECT_EQ(B.BlackKingSquare, 4);
  EXPECT_EQ(B.WhiteScore, 3835);
  EXPECT_EQ(B.BlackScore, 3835);
  EXPECT_EQ(B.HashKey, START_KEY);
  EXPECT_EQ(B.getKey(), START_KEY);
  EXPECT_EQ(B.getSide(), WHITE);
  EXPECT_EQ(B.pieceOnBoard(squareOf("e8")), -KING);
  EXPECT_EQ(B.pieceOnBoard(squareOf("d1")), QUEEN);
  // Bits 48 to 55 are the second rank, a2 to h2; 0x81 is bits 0 and 7, a8 and h8.
  EXPECT_EQ(B.WhitePawns, 0xFFull << 48);
  EXPECT_EQ(B.BlackRooks, 0x81ull);
  expectConsistent(B, "start");
}

// Each state field adds one key term: Black to move XORs 1, no rights swaps CastleKeys[15] for
// CastleKeys[0], and an en passant square XORs EnPassantKeys of that square.
TEST_F(BoardSetupTest, KeyTermsOfSideCastlingAndEnPassant) {
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(B.Side, BLACK);
  EXPECT_EQ(B.HashKey, START_KEY ^ 1);

  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
  EXPECT_EQ(B.Castling, 0);
  EXPECT_EQ(B.HashKey, START_KEY ^ H.CastleKeys[15] ^ H.CastleKeys[0]);

  setup("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  const uint64_t withoutEnPassant = B.HashKey;
  setup(AFTER_E4);
  EXPECT_EQ(B.EnPassant, 44);
  EXPECT_EQ(B.HashKey, withoutEnPassant ^ H.EnPassantKeys[44]);
  setup("rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 2");
  EXPECT_EQ(B.EnPassant, 20);
}

TEST_F(BoardSetupTest, ShortTextsAndIgnoredCounters) {
  struct Case {
    const char* fen;
    int castling;
    int enPassant;
  };
  // Missing fields leave the rights at 0 and no en passant square, and "Kq" gives 2 + 4 = 6.
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0, -1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ", 0, -1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq", 6, -1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 15, -1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 15, -1},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 15, 44},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 37 60", 15, 44},
  };
  for (const Case& c : cases) {
    // Set before each set-up to show that set-up resets the counter, keeping neither the old 55
    // nor the text's 37.
    B.FiftyMoves = 55;
    setup(c.fen);
    EXPECT_EQ(B.Castling, c.castling) << c.fen;
    EXPECT_EQ(B.EnPassant, c.enPassant) << c.fen;
    EXPECT_EQ(B.FiftyMoves, 0) << c.fen;
    expectConsistent(B, c.fen);
  }
  setup(AFTER_E4);
  // The counters in the text do not enter the key.
  const uint64_t key = B.HashKey;
  setup("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 37 60");
  EXPECT_EQ(B.HashKey, key);
}

TEST_F(BoardSetupTest, UnknownSideLetterKeepsTheSide) {
  for (int side : {WHITE, BLACK}) {
    setup(side == WHITE ? START_FEN : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    // x is no side letter, so the side, and with it the key's side term, stays as the previous
    // set-up left it.
    setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1");
    EXPECT_EQ(B.Side, side);
    EXPECT_EQ(B.HashKey, side == BLACK ? START_KEY ^ 1 : START_KEY);
  }
  // Upper-case W and B are read as sides too.
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1");
  EXPECT_EQ(B.Side, WHITE);
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR B KQkq - 0 1");
  EXPECT_EQ(B.Side, BLACK);
}

// A missing king's square is its home square, whatever the position before had.
TEST_F(BoardSetupTest, MissingKingGetsItsHomeSquare) {
  // Kings start on a8 and h1. Each later set-up drops one king, whose square becomes e8 (4) or e1
  // (60) rather than the square it last had.
  setup("k7/8/8/8/8/8/8/7K w - - 0 1");
  setup("8/8/8/8/8/8/8/K7 w - - 0 1");
  EXPECT_EQ(B.BlackKingSquare, 4);
  // White's king on a1 is square 56.
  EXPECT_EQ(B.WhiteKingSquare, 56);
  EXPECT_EQ(B.BlackKing, 0u);
  setup("7k/8/8/8/8/8/8/8 w - - 0 1");
  EXPECT_EQ(B.WhiteKingSquare, 60);
  EXPECT_EQ(B.BlackKingSquare, 7);
}

TEST_F(BoardSetupTest, IsOccupiedOnEverySquare) {
  setup(START_FEN);
  EXPECT_NE(B.isOccupied(56), 0);
  EXPECT_NE(B.isOccupied(63), 0);
  EXPECT_EQ(B.isOccupied(40), 0);
  // Only the first two rows (0 to 15) and the last two (48 to 63) are occupied.
  for (int s = 0; s < 64; ++s) EXPECT_EQ(B.isOccupied(s) != 0, s < 16 || s >= 48) << s;
}

TEST_F(BoardSetupTest, PrintBoard) {
  setup(START_FEN);
  testing::internal::CaptureStdout();
  B.printBoard();
  const std::string text = testing::internal::GetCapturedStdout();
  // A leading newline, then eight rows of eight characters with a newline each: 1 + 8 * 9 = 73.
  // Empty squares print as spaces.
  EXPECT_EQ(text.size(), 73u);
  EXPECT_EQ(text, "\nrnbqkbnr\npppppppp\n        \n        \n        \n        \nPPPPPPPP\nRNBQKBNR\n");
}

TEST_F(BoardSetupTest, ToFen) {
  struct Case {
    const char* fen;
    const char* text;
  };
  const Case cases[] = {
      {START_FEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"8/8/8/8/8/8/8/K6k w - - 0 1", "8/8/8/8/8/8/8/K6k w - -"},
      {AFTER_E4, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
      {KIWIPETE_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Qk -"},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    // The buffer is filled with x first, so a missing terminator would show.
    char buffer[82];
    memset(buffer, 'x', sizeof buffer);
    B.toFen(buffer);
    // toFen writes four fields and no counters.
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST_F(BoardSetupTest, LongestFenFitsTheBuffer) {
  // 64 single pieces alternating in colour: 8 letters per row, all four rights, a square.
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // Squares 16 to 47 get knights of alternating colour, so no row has an empty square and every
  // row is eight letters.
  for (int s = 16; s < 48; ++s) B.Squares[s] = (s & 1) ? -KNIGHT : KNIGHT;
  B.EnPassant = 20;
  char buffer[82 + 8];
  memset(buffer, 'x', sizeof buffer);
  B.toFen(buffer);
  // Eight rows of eight letters plus seven slashes make 71, then " w", " KQkq" and " e6" add 2, 5
  // and 3: 81 characters, 82 bytes with the terminator.
  EXPECT_EQ(strlen(buffer), 81u);
  // The byte after the terminator is untouched.
  EXPECT_EQ(buffer[82], 'x');
}

TEST_F(BoardSetupTest, Rotations) {
  struct Case {
    const char* square;
    int r90, up45, down45;
  };
  // The expected square under each rotation for each corner; R90, for example, sends a8 (0) to 7
  // and a1 (56) to 0.
  const Case cases[] = {{"a8", 7, 0, 28}, {"h1", 56, 63, 35}, {"h8", 63, 35, 0}, {"a1", 0, 28, 63}};
  for (const Case& c : cases) {
    const Bitboard b = (Bitboard)1 << squareOf(c.square);
    EXPECT_EQ(B.rotateR90(b), (Bitboard)1 << c.r90) << c.square;
    EXPECT_EQ(B.rotateUp45(b), (Bitboard)1 << c.up45) << c.square;
    EXPECT_EQ(B.rotateDown45(b), (Bitboard)1 << c.down45) << c.square;
  }
  // A rotation only moves bits, so a full board stays full and an empty one stays empty.
  EXPECT_EQ(B.rotateR90(~(Bitboard)0), ~(Bitboard)0);
  EXPECT_EQ(B.rotateR90(0), 0u);
}

TEST(CharToPiece, EveryLetter) {
  const std::string letters = "PRNBQKprnbqk";
  const int codes[] = {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6};
  // Letters map to codes 1 to 6 in the order pawn, rook, knight, bishop, queen, king, positive for
  // White and negative for Black.
  for (size_t i = 0; i < letters.size(); ++i) EXPECT_EQ(charToPiece(letters[i]), codes[i]) << letters[i];
  // Any other character, including a digit, a blank or the terminator, gives 0, and so does the
  // byte above 127 below.
  for (char c : {'x', ' ', '1', '\0', '/', 'W', '-'}) EXPECT_EQ(charToPiece(c), 0) << int(c);
  EXPECT_EQ(charToPiece((char)0xC3), 0);
}

}  // namespace
