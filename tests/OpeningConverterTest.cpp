// The text book converter, which only the Linux program contains.
#include "frontend/Platform.h"
#include "tests/OpeningTestSupport.h"

#if BRENVALOR_TEXT_BOOK_CONVERTER

namespace {

using namespace booktest;

const char* const START_LINE = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";
const std::string LOADING = "Loading openingbook openings.bk!\nLoading binary openingbook to write!\n";

class OpeningConverterTest : public BookTest {
 protected:
  std::string convert(const std::string& text) {
    writeFile("openings.bk", text);
    testing::internal::CaptureStdout();
    O.bk2bin();
    return testing::internal::GetCapturedStdout();
  }
  std::vector<OPMOVE> records() { return allRecords(readFile(BOOK_FILE_NAME)); }
};

// A move line of `count` entries of the same move.
std::string repeatEntry(int count) {
  std::string line;
  for (int i = 0; i < count; i++) line += "e2e4(1) ";
  return line + "\n";
}

uint64_t setUpKey(const char* fen) {
  B.setupBoard(fen);
  return B.getKey();
}

TEST_F(OpeningConverterTest, TwoMovesOfTheStartPositionByteForByte) {
  EXPECT_EQ(convert(std::string(START_LINE) + "e2e4(60) d2d4(40)\nEND\n"), LOADING);
  const uint64_t key = setUpKey(START_POSITION);
  const Bytes image = bookImage({{int(key >> 49), {record(key, 2356, 60), record(key, codeOf("d2d4"), 40)}}});
  EXPECT_EQ(readFile(BOOK_FILE_NAME), std::string(image.begin(), image.end()));

  // The start position's set-up key is the key a game starts with: the lookup finds both.
  openBook();
  OPMOVE out[BOOK_CHOICE_LIMIT];
  const Lookup lookup = lookUp(keyAfter({}), out);
  ASSERT_EQ(lookup.count, 2);
  EXPECT_EQ(lookup.printed, "Book moves: 2\n");
  EXPECT_EQ(out[0].move, 2356);
  EXPECT_EQ(out[1].weight, 40);
}

TEST_F(OpeningConverterTest, EntriesAreReadAsWritten) {
  const uint64_t start = setUpKey(START_POSITION);
  struct Case { const char* moves; std::vector<OPMOVE> expected; };
  const Case cases[] = {
      {"e7e8q(5)\n", {record(start, codeOf("e7e8") + 4096, 5)}},
      {"a7a8n(1) a7a8x(2) b7b8((3)\n", {record(start, codeOf("a7a8") + 4 * 4096, 1), record(start, codeOf("a7a8"), 2),
                                          record(start, codeOf("b7b8"), -77)}},  // "(3" read as digits
      {"e1g1(3)\n", {record(start, codeOf("e1g1"), 3)}},
      {"e2e4(60),d2d4(40)\n", {record(start, 2356, 60), record(start, codeOf("d2d4"), 40)}},
      // Any one character after a ")" is passed over, also a tab.
      {"   e2e4(60)\td2d4(40)  g1f3(7)\n",
       {record(start, 2356, 60), record(start, codeOf("d2d4"), 40), record(start, codeOf("g1f3"), 7)}},
      {"e2e4(70000)\n", {record(start, 2356, 4464)}},
      {"e2e4(1a)\n", {record(start, 2356, 10 + ('a' - '0'))}},
      {"\n", {}},
      {"e2e4(60)\n\n", {record(start, 2356, 60)}},
  };
  for (const Case& c : cases) {
    convert(std::string(START_LINE) + c.moves + "END\n");
    EXPECT_EQ(recordsText(records()), recordsText(c.expected)) << c.moves;
  }
}

TEST_F(OpeningConverterTest, PositionsAreAddedAsOftenAsTheyAreGiven) {
  const uint64_t start = setUpKey(START_POSITION);
  const char* const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
  convert(std::string(START_LINE) + "e2e4(1)\n" + afterE4 + "e7e5(2)\n" + START_LINE + "e2e4(3)\n");
  const uint64_t setUpAfterE4 = setUpKey(afterE4);
  std::vector<OPMOVE> found = records();
  ASSERT_EQ(found.size(), 3u);  // no END: every complete pair is converted
  std::vector<OPMOVE> expected = {record(start, 2356, 1), record(start, 2356, 3), record(setUpAfterE4, codeOf("e7e5"), 2)};
  if (bookBucketOf(setUpAfterE4) < bookBucketOf(start)) std::rotate(expected.begin(), expected.begin() + 2, expected.end());
  EXPECT_EQ(recordsText(found), recordsText(expected));

  // The set-up key of the position after 1. e4 is not the key a game reaches there.
  openBook();
  OPMOVE out[BOOK_CHOICE_LIMIT];
  const Lookup lookup = lookUp(keyAfter({"e2e4"}), out);
  EXPECT_EQ(lookup.count, 0);
  EXPECT_EQ(lookup.printed, "Book moves: 0\n");
}

TEST_F(OpeningConverterTest, CastlingWithoutItsMarkIsStillPlayed) {
  const char* const position = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\n";
  convert(std::string(position) + "e1g1(3)\nEND\n");
  ASSERT_EQ(records().size(), 1u);
  B.setupBoard(position);
  EXPECT_EQ(P.parseBookMove(records()[0].move), 1);
  EXPECT_EQ(G.gameMoves[G.moveCount - 1], WHITE_SHORT_CASTLE);
}

TEST_F(OpeningConverterTest, LargeBucketIsWrittenWhole) {
  std::string text;
  for (int i = 0; i < 101; i++) text += std::string(START_LINE) + repeatEntry(20);
  convert(text + "END\n");
  const std::map<int, std::vector<OPMOVE>> buckets = readBook(readFile(BOOK_FILE_NAME));
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets.begin()->second.size(), 2020u);
}

TEST_F(OpeningConverterTest, LinesThatBreakTheFormatStopAtTheirEnd) {
  struct Case { std::string text; size_t expected; };
  const Case cases[] = {
      {std::string(START_LINE) + "e2e4(60) d2d4(4", 1},      // the last line has no newline nor ")"
      {std::string(START_LINE) + "e2e4(60) d2d4(40)", 2},    // no newline after the last entry
      {std::string(START_LINE) + "e2e4(60) d2", 1},          // an entry cut after its from square
      {std::string(START_LINE) + "e2e4q", 0},                // no weight at all
      // Split by the read: the entry is dropped, and what follows makes a position line and a
      // move line with one entry of nonsense squares.
      {std::string(START_LINE) + "e2e4(" + std::string(300, '9') + ")\n", 1},
      {std::string(START_LINE) + std::string(195, ' ') + "e2e4(60)\n", 0},      // the entry is split
      {std::string(300, 'x') + "\n" + "e2e4(1)\n", 1},  // a long position line
      {"END of book\ne2e4(1)\n", 0},
      {std::string("\x01\x7f\x80\xff") + "\ne2e4(1)\n", 1},
  };
  for (const Case& c : cases) {
    convert(c.text);
    EXPECT_EQ(records().size(), c.expected) << c.text.substr(0, 80);
  }
}

TEST_F(OpeningConverterTest, MissingFilesAreReported) {
  testing::internal::CaptureStdout();
  O.bk2bin();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find openingbook openings.bk!\n");
  EXPECT_FALSE(std::filesystem::exists(BOOK_FILE_NAME));

  std::filesystem::create_directory(BOOK_TEMPORARY_NAME);  // a book that cannot be created
  EXPECT_EQ(convert(std::string(START_LINE) + "e2e4(60)\n"),
            "Loading openingbook openings.bk!\nCould not find binary openingbook to write!\n");

  std::filesystem::remove(BOOK_TEMPORARY_NAME);
  std::filesystem::create_directory(BOOK_FILE_NAME);  // a book that cannot be replaced
  EXPECT_EQ(convert(std::string(START_LINE) + "e2e4(60)\n"),
            LOADING + "Could not write binary openingbook, openings.bin is left as it was!\n");
  EXPECT_TRUE(std::filesystem::is_directory(BOOK_FILE_NAME));
}

TEST_F(OpeningConverterTest, OpenBookStaysUsableAfterAConversion) {
  writeFile(BOOK_FILE_NAME, bookImage({}));
  openBook();
  convert(std::string(START_LINE) + "e2e4(60)\n");
  OPMOVE out[BOOK_CHOICE_LIMIT];
  const Lookup lookup = lookUp(keyAfter({}), out);
  EXPECT_EQ(lookup.count, 1);
  EXPECT_EQ(lookup.printed, "Book moves: 1\n");
}

#if defined(HAVE_ADDRESS_SPACE_LIMIT) && !defined(__SANITIZE_ADDRESS__)
TEST_F(OpeningConverterTest, TableThatCannotBeAllocatedStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  writeFile("openings.bk", std::string(START_LINE) + "e2e4(60)\n");
  EXPECT_EXIT(
      {
        limitAddressSpace(256 << 10);
        O.bk2bin();
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "book.cpp:56: void Opening::bk2bin\\(\\): Assertion `Book2 != __null' failed.");
}
#endif

}  // namespace

#endif
