// The PGN book maker: what it records, weighs, filters and writes, and how it copes with
// games, comments and lines of any size.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "tests/InputPollPipe.h"
#include "tests/OpeningTestSupport.h"

namespace {

using namespace booktest;

// The maker's thresholds, in the order of the makebook command's numbers.
struct Filters {
  int minPlayed = 0;
  int maxPlies = 100;
  int minWeight = 0;
  int winOnly = 0;
  int minScore = 0;
};

const char* const GAME = "[Event \"test\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n";

class BookMakerTest : public BookTest {
 protected:
  // Runs the book maker on `pgn`; `answers` is what standard input holds for refused moves.
  std::string makeBook(const std::string& pgn, Filters filters = Filters(), const std::string& answers = "") {
    writeFile("openings.pgn", pgn);
    return runMaker(filters, answers);
  }

  std::string runMaker(Filters filters, const std::string& answers = "") {
    InputPollPipe input;
    input.install();
    input.send(answers);
    input.endInput();

    char name[] = "openings.pgn";
    testing::internal::CaptureStdout();
    P.parsePGN(name, filters.minPlayed, filters.minScore, filters.maxPlies, filters.minWeight, filters.winOnly);
    const std::string output = testing::internal::GetCapturedStdout();

    char rest[LINE_SIZE];
    while (Input.readLine(rest)) {}
    input.restore();
    return output;
  }

  std::map<int, std::vector<OPMOVE>> book() { return readBook(readFile(BOOK_FILE_NAME)); }
  std::vector<OPMOVE> records() { return allRecords(readFile(BOOK_FILE_NAME)); }

  static bool exists(const char* name) { return std::filesystem::exists(name); }
};

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; i++) all += text;
  return all;
}

const std::string MAKER_END = "got here!\nLoading binary openingbook to write!\n";

TEST_F(BookMakerTest, TwoEqualGamesGiveFourRecordsByteForByte) {
  const std::string output = makeBook(repeat(GAME, 2), Filters{1, 4, 0, 0, 0});
  EXPECT_EQ(output, "Loading PGN-file openings.pgn!\nMxPlay: 1000\n" + MAKER_END + "intotaal: 4 posities\n");

  const uint64_t start = keyAfter({}), afterE4 = keyAfter({"e2e4"}), afterE5 = keyAfter({"e2e4", "e7e5"}),
                 afterNf3 = keyAfter({"e2e4", "e7e5", "g1f3"});
  const OPMOVE expected[] = {record(start, codeOf("e2e4"), 1000, 1), record(afterE4, codeOf("e7e5"), 1000, -1),
                             record(afterE5, codeOf("g1f3"), 1000, 1), record(afterNf3, codeOf("b8c6"), 1000, -1)};
  std::map<int, std::vector<OPMOVE>> buckets;
  for (const OPMOVE& r : expected) buckets[int(r.keyHigh >> 17)].push_back(r);
  const Bytes image = bookImage(buckets);
  EXPECT_EQ(readFile(BOOK_FILE_NAME), std::string(image.begin(), image.end()));
  EXPECT_EQ(G.moveCount, 4);  // the plies of the last game read
}

TEST_F(BookMakerTest, WeightsAreSharesInThousandthsAndFiltersDropRecords) {
  const std::string pgn = "[Result \"1-0\"]\n1. e4 1-0\n[Result \"1-0\"]\n1. e4 1-0\n[Result \"0-1\"]\n1. d4 0-1\n";
  const uint64_t start = keyAfter({});
  struct Case { Filters filters; std::vector<OPMOVE> expected; };
  const Case cases[] = {
      {Filters{0, 1, 0, 0, 0}, {record(start, codeOf("e2e4"), 666, 1), record(start, codeOf("d2d4"), 333, -1)}},
      {Filters{2, 1, 0, 0, 0}, {record(start, codeOf("e2e4"), 666, 1)}},
      {Filters{0, 1, 400, 0, 0}, {record(start, codeOf("e2e4"), 666, 1)}},
      // With a least score the results are summed: e4 scored 2 of 2, d4 -1 of 1.
      {Filters{0, 1, 0, 0, 100}, {record(start, codeOf("e2e4"), 666, 2)}},
      {Filters{0, 1, 0, 0, -100}, {record(start, codeOf("e2e4"), 666, 2), record(start, codeOf("d2d4"), 333, -1)}},
  };
  for (const Case& c : cases) {
    // The second record of the start position's bucket is the largest bucket so far.
    EXPECT_EQ(makeBook(pgn, c.filters).substr(0, 53), "Loading PGN-file openings.pgn!\nMxPlay: 1000\nMxVar: 1\n");
    const std::map<int, std::vector<OPMOVE>> written = book();
    ASSERT_EQ(written.size(), 1u);
    const std::vector<OPMOVE>& found = written.begin()->second;
    EXPECT_EQ(recordsText(found), recordsText(c.expected)) << c.filters.minPlayed << " " << c.filters.minWeight;
  }
}

TEST_F(BookMakerTest, BucketWhoseRecordsAllFailStandsWithCountZero) {
  makeBook("[Result \"1-0\"]\n1. e4 1-0\n[Result \"1-0\"]\n1. e4 1-0\n[Result \"1-0\"]\n1. d4 d5 1-0\n",
           Filters{2, 2, 0, 0, 0});
  const uint64_t afterD4 = keyAfter({"d2d4"});
  const std::map<int, std::vector<OPMOVE>> written = book();
  ASSERT_EQ(written.count(int(afterD4 >> 49)), 1u);
  EXPECT_TRUE(written.at(int(afterD4 >> 49)).empty());
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(BookMakerTest, WinBookRecordsOnlyTheWinnersMoves) {
  struct Case { const char* result; std::vector<const char*> recorded; };
  const Case cases[] = {{"1-0", {"e2e4", "g1f3"}}, {"0-1", {"e7e5", "b8c6"}}, {"1/2-1/2", {}}, {"*", {}}};
  for (const Case& c : cases) {
    const std::string result = c.result;
    std::filesystem::remove(BOOK_FILE_NAME);
    makeBook("[Result \"" + result + "\"]\n1. e4 e5 2. Nf3 Nc6 " + result + "\n", Filters{0, 10, 0, 1, 0});
    EXPECT_EQ(exists(BOOK_FILE_NAME), !c.recorded.empty()) << "no book without a position";
    std::vector<int> moves;
    for (const OPMOVE& r : records()) moves.push_back(r.move);
    std::vector<int> expected;
    for (const char* move : c.recorded) expected.push_back(codeOf(move));
    std::sort(moves.begin(), moves.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(moves, expected) << c.result;
    EXPECT_EQ(G.moveCount, 4) << "every move is still played";
  }
}

const std::string NO_POSITIONS = "got here!\nNo positions to write, openings.bin is left as it was!\n";

// A run that gives the book no position writes no book: the old one stays, also for lookups.
TEST_F(BookMakerTest, RunWithoutAPositionLeavesTheOldBook) {
  const uint64_t start = keyAfter({});
  const Bytes oldBook = bookImage({{bookBucketOf(start), {record(start, codeOf("d2d4"), 1000)}}});
  const std::string drawn = "[Result \"1/2-1/2\"]\n1. e4 e5 1/2-1/2\n";
  const struct {
    std::string pgn;
    Filters filters;
  } cases[] = {
      {"", Filters()},
      {"\xEF\xBB\xBF", Filters()},                                       // a byte-order mark alone
      {GAME, Filters{0, 0, 0, 0, 0}},                                     // no plies
      {drawn + drawn, Filters{0, 10, 0, 1, 0}},                           // a win book of draws
      {GAME, Filters{2, 10, 0, 0, 0}},                                    // played too seldom
      {"[Result \"1-0\"]\n1. e4 1-0\n[Result \"0-1\"]\n1. d4 0-1\n", Filters{0, 1, 667, 0, 0}},  // too light
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pgn);
    writeFile(BOOK_FILE_NAME, oldBook);
    openBook();
    const std::string output = makeBook(c.pgn, c.filters);
    EXPECT_EQ(output.substr(0, 31), "Loading PGN-file openings.pgn!\n");
    ASSERT_GE(output.size(), NO_POSITIONS.size());
    EXPECT_EQ(output.substr(output.size() - NO_POSITIONS.size()), NO_POSITIONS);
    EXPECT_EQ(readFile(BOOK_FILE_NAME), std::string(oldBook.begin(), oldBook.end()));
    EXPECT_FALSE(exists(BOOK_TEMPORARY_NAME));
    OPMOVE out[BOOK_CHOICE_LIMIT];
    const Lookup lookup = lookUp(start, out);
    EXPECT_EQ(lookup.count, 1);
    O.freeOpenings();
  }
}

// A last line without a newline is read as one with it: the book is the same byte for byte.
TEST_F(BookMakerTest, LastLineWithoutNewlineIsRead) {
  const struct {
    std::string pgn;  // ends in a newline
    size_t records;
  } cases[] = {
      {"[Event \"test\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n", 4},
      {std::string(GAME) + "[Result \"0-1\"]\n1. d4 d5 0-1\n", 6},
      {"[Result \"1-0\"]\n1. e4 {a\ncomment} e5\n", 2},
      {"[Result \"1-0\"]\n1. e4" + std::string(600, ' ') + "e5\n", 2},  // the line's last piece
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pgn);
    const std::string output = makeBook(c.pgn);
    const std::string withNewline = readFile(BOOK_FILE_NAME);
    EXPECT_EQ(makeBook(c.pgn.substr(0, c.pgn.size() - 1)), output);
    EXPECT_EQ(readFile(BOOK_FILE_NAME), withNewline);
    EXPECT_EQ(records().size(), c.records);
  }
}

// A UTF-8 byte-order mark at the start of the file is passed over; the book is the one made
// without it.
TEST_F(BookMakerTest, ByteOrderMarkAtTheStartIsPassedOver) {
  const std::string output = makeBook(GAME);
  const std::string withoutMark = readFile(BOOK_FILE_NAME);
  EXPECT_EQ(makeBook("\xEF\xBB\xBF" + std::string(GAME)), output);
  EXPECT_EQ(readFile(BOOK_FILE_NAME), withoutMark);
}

TEST_F(BookMakerTest, CommentsAndVariationsAreSkippedWhole) {
  const std::string pgn =
      "[Result \"1-0\"]\n1. e4 {a comment\nthat spans three\nlines} e5 2. Nf3 ( 2. d4 ( 2. c4 ) ) Nc6 "
      "$1 3.Bb5 1-0\n";
  makeBook(pgn);
  std::vector<int> moves;
  for (const OPMOVE& r : records()) moves.push_back(r.move);
  std::vector<int> expected = {codeOf("e2e4"), codeOf("e7e5"), codeOf("g1f3"), codeOf("b8c6"), codeOf("f1b5")};
  std::sort(moves.begin(), moves.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(moves, expected);
}

TEST_F(BookMakerTest, OnlyBracesAndParenthesesStartSkipping) {
  // e5{good} is dropped whole; ")", "!", ";" and the comment's words are read as moves and
  // refused (each answered with an empty line, so each becomes move 0 of the position after
  // e4), and so is Nf3, read with Black to move.
  const std::string output =
      makeBook("[Result \"1-0\"]\n1. e4 e5{good} ) ! ; words 2. Nf3\n", Filters(), std::string(5, '\n'));
  size_t refusals = 0;
  for (size_t at = output.find("Illegal move"); at != std::string::npos; at = output.find("Illegal move", at + 1))
    refusals++;
  EXPECT_EQ(refusals, 5u);
  const uint64_t start = keyAfter({}), afterE4 = keyAfter({"e2e4"});
  std::vector<OPMOVE> found = records();
  std::vector<OPMOVE> expected = {record(start, codeOf("e2e4"), 1000, 1), record(afterE4, 0, 1000, -1)};
  if (bookBucketOf(afterE4) < bookBucketOf(start)) std::swap(expected[0], expected[1]);
  EXPECT_EQ(recordsText(found), recordsText(expected));

  // A parenthesis inside a comment counts: the comment goes on to the end of the file.
  makeBook("[Result \"1-0\"]\n1. e4 { see ( } e5\n2. Nf3 Nc6\n");
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(BookMakerTest, TagsSetUpGames) {
  // A game from a set-up position records nothing; an unknown result is named.
  EXPECT_EQ(makeBook("[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4 1-0\n"),
            "Loading PGN-file openings.pgn!\n" + NO_POSITIONS);
  EXPECT_TRUE(book().empty());
  EXPECT_EQ(makeBook("[Result \"1-0 \"]\n1. e4 *\n[Result]\n[Result \"0-1\n1... d5\n"),
            "Loading PGN-file openings.pgn!\nno valid result: 1-0 \n" + MAKER_END + "intotaal: 2 posities\n");
  // The lines with one quote or none are no tags and start no game: the last game goes on.
  EXPECT_EQ(records().size(), 2u);
  EXPECT_EQ(G.moveCount, 2);
}

// Only "quit" in lower case, alone on its line, stops the maker: any other answer lets it go on.
TEST_F(BookMakerTest, RefusedMoveAnsweredWithALineIsRecordedAsMoveZero) {
  for (const char* answer : {"\n", "QUIT\n", "quit \n", " quit\n"}) {
    SCOPED_TRACE(answer);
    const std::string output = makeBook("[Result \"1-0\"]\n1. e4 Ke5 Nf6 1-0\n", Filters(), answer);
    EXPECT_NE(output.find("Illegal move (impossible move): Ke5\n"), std::string::npos);
    const uint64_t start = keyAfter({}), afterE4 = keyAfter({"e2e4"});
    const std::vector<OPMOVE> expected = {record(start, codeOf("e2e4"), 1000, 1), record(afterE4, 0, 500, -1),
                                          record(afterE4, codeOf("g8f6"), 500, 1)};
    std::vector<OPMOVE> found = records();
    const auto byKey = [](const OPMOVE& a, const OPMOVE& b) { return a.keyLow < b.keyLow; };
    std::stable_sort(found.begin(), found.end(), byKey);
    std::vector<OPMOVE> sorted = expected;
    std::stable_sort(sorted.begin(), sorted.end(), byKey);
    EXPECT_EQ(recordsText(found), recordsText(sorted));
  }
}

// "quit", or the end of input where an answer was awaited, ends the maker.
TEST_F(BookMakerTest, QuitAnswerOrEndOfInputEndsTheMakerAndKeepsTheOldBook) {
  for (const char* answers : {"quit\nnext\n", ""}) {
    writeFile(BOOK_FILE_NAME, std::string("old book"));
    const std::string output = makeBook("[Result \"1-0\"]\n1. e4 Ke5 Nf6 1-0\n", Filters(), answers);
    EXPECT_EQ(output.find("got here!"), std::string::npos) << answers;
    EXPECT_NE(output.find("Illegal move (impossible move): Ke5\n"), std::string::npos);
    const size_t lastLine = output.rfind('\n', output.size() - 2) + 1;
    EXPECT_EQ(output.compare(lastLine, 11, "tried move:"), 0) << "nothing follows the refusal's lines";
    EXPECT_EQ(readFile(BOOK_FILE_NAME), "old book");
    EXPECT_FALSE(exists(BOOK_TEMPORARY_NAME));
  }
}

TEST_F(BookMakerTest, MissingFilesAreReported) {
  EXPECT_EQ(runMaker(Filters()), "Could not find PGN-file openings.pgn!\n");
  EXPECT_FALSE(exists(BOOK_FILE_NAME));

  std::filesystem::create_directory(BOOK_TEMPORARY_NAME);  // a book that cannot be created
  EXPECT_EQ(makeBook(GAME), "Loading PGN-file openings.pgn!\ngot here!\nCould not find binary openingbook to write!\n");
  EXPECT_FALSE(exists(BOOK_FILE_NAME));

  std::filesystem::remove(BOOK_TEMPORARY_NAME);
  std::filesystem::create_directory(BOOK_FILE_NAME);  // a book that cannot be replaced
  EXPECT_EQ(makeBook(GAME), "Loading PGN-file openings.pgn!\n" + MAKER_END +
                                "Could not write binary openingbook, openings.bin is left as it was!\n");
  EXPECT_TRUE(std::filesystem::is_directory(BOOK_FILE_NAME));
  EXPECT_FALSE(exists(BOOK_TEMPORARY_NAME));
}

TEST_F(BookMakerTest, MakerWritesTheBookThatIsOpenForLookups) {
  writeFile(BOOK_FILE_NAME, bookImage({}));
  openBook();
  makeBook(GAME);
  OPMOVE out[BOOK_CHOICE_LIMIT];
  const Lookup lookup = lookUp(keyAfter({}), out);
  ASSERT_EQ(lookup.count, 1);
  EXPECT_EQ(out[0].move, codeOf("e2e4"));
  EXPECT_FALSE(exists(BOOK_TEMPORARY_NAME));
}

#ifndef _WIN32
// The new book is written beside a book that links elsewhere, and then takes the link's
// place; the file linked to is not written.
TEST_F(BookMakerTest, BookThatLinksElsewhereIsReplacedByTheNewBook) {
  const std::string linked = "linked";
  writeFile("elsewhere.bin", linked);
  std::filesystem::create_symlink("elsewhere.bin", BOOK_FILE_NAME);
  openBook();
  EXPECT_EQ(makeBook(GAME), "Loading PGN-file openings.pgn!\n" + MAKER_END + "intotaal: 4 posities\n");
  EXPECT_FALSE(std::filesystem::is_symlink(BOOK_FILE_NAME));
  EXPECT_EQ(readFile("elsewhere.bin"), linked);
  EXPECT_EQ(records().size(), 4u);
  OPMOVE out[BOOK_CHOICE_LIMIT];
  const Lookup lookup = lookUp(keyAfter({}), out);
  EXPECT_EQ(lookup.count, 1);
}
#endif

// A game far longer than the game record and the key history, with scores
// summed beyond what 16 bits hold.
TEST_F(BookMakerTest, EndlessGameStaysWithinItsTables) {
  const int cycles = 32001;
  const std::string output = makeBook("[Result \"1-0\"]\n" + repeat("Nf3 Nf6 Ng1 Ng8\n", cycles), Filters{0, 1 << 30, 0, 0, 1});
  EXPECT_NE(output.find("MxPlay: 1000\n"), std::string::npos);
  EXPECT_NE(output.find("MxPlay: 32000\n"), std::string::npos);
  EXPECT_EQ(output.find("MxPlay: 33000\n"), std::string::npos);
  size_t incredible = 0;
  for (size_t at = output.find("Incredible: this is a... Move! "); at != std::string::npos;
       at = output.find("Incredible: this is a... Move! ", at + 1))
    incredible++;
  EXPECT_EQ(incredible, 4u * (cycles - 31999));
  EXPECT_NE(output.find("Incredible: this is a... Move! -32000\n"), std::string::npos);
  // Only White's moves keep a positive score: 31999 * 100 / 32001 passes the least score 1.
  const uint64_t start = keyAfter({});
  const std::vector<OPMOVE> found = records();
  ASSERT_EQ(found.size(), 2u);
  for (const OPMOVE& r : found) EXPECT_EQ(r.score, 31999);
  EXPECT_TRUE(found[0].move == codeOf("g1f3") ? sameRecord(found[0], record(start, codeOf("g1f3"), 1000, 31999))
                                               : sameRecord(found[1], record(start, codeOf("g1f3"), 1000, 31999)));
  EXPECT_EQ(G.moveCount, 4 * cycles);
}

TEST_F(BookMakerTest, AbsurdLinesAndTokensEndWithoutOverrun) {
  // An endless unbalanced comment: the rest of the file is skipped up to its end, its last
  // line without a newline too.
  std::string pgn = "[Result \"1-0\"]\n1. e4 " + std::string(20000, '{') + " e5\n" + std::string(3000, ')') + "\n";
  pgn += std::string(5000, '[') + "\n" + std::string(100000, ' ') + "\n1... Nf6";
  makeBook(pgn);
  std::vector<OPMOVE> found = records();
  ASSERT_EQ(found.size(), 1u);

  // A line of 2000 characters without a blank is read in pieces of 511: each a token the
  // reader refuses (each answered with an empty line, so the maker goes on).
  const std::string output =
      makeBook("[Result \"1-0\"]\n" + std::string(2000, 'e') + "\n", Filters(), std::string(4, '\n'));
  size_t refusals = 0;
  for (size_t at = output.find("Illegal move"); at != std::string::npos; at = output.find("Illegal move", at + 1))
    refusals++;
  EXPECT_EQ(refusals, 4u);
  EXPECT_EQ(records().size(), 1u);  // move 0 in the start position, played four times

  // Binary rubbish, with bytes of every value, and a line that is only a tag mark.
  std::string rubbish;
  for (int i = 0; i < 4096; i++) rubbish += char((i * 37) & 255);
  makeBook("[\n" + rubbish + "\n" + rubbish);
}

#ifndef _WIN32
// Caps the size of the files that this process writes while it lives; a write beyond the cap
// then fails, as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = bytes;
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    previousHandler = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous;
  void (*previousHandler)(int);
};
#endif

// Files that cannot be read or written: the maker says so, never reports a book it did not
// write, and leaves the old book in place, where the book open for lookups still finds it.
TEST_F(BookMakerTest, BadFilesLeaveTheOldBook) {
  const uint64_t start = keyAfter({});
  const Bytes oldBook = bookImage({{bookBucketOf(start), {record(start, codeOf("d2d4"), 1000)}}});
  const std::string loading = "Loading PGN-file openings.pgn!\n";
  const std::string writeFailed =
      loading + MAKER_END + "Could not write binary openingbook, openings.bin is left as it was!\n";
  enum Bad { PGN_DIRECTORY, TEMPORARY_DIRECTORY, FULL_DISK, SIZE_LIMIT };
  struct Case {
    Bad bad;
    std::string output;
  };
  const Case cases[] = {
      {PGN_DIRECTORY, "Could not find PGN-file openings.pgn!\n"},  // no regular file: none
#ifndef _WIN32
      {FULL_DISK, writeFailed},
      {SIZE_LIMIT, writeFailed},
#endif
      {TEMPORARY_DIRECTORY, loading + "got here!\nCould not find binary openingbook to write!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    std::filesystem::remove_all(BOOK_TEMPORARY_NAME);
    std::filesystem::remove_all("openings.pgn");
    writeFile(BOOK_FILE_NAME, oldBook);
    openBook();
    if (c.bad == PGN_DIRECTORY)
      std::filesystem::create_directory("openings.pgn");
    else
      writeFile("openings.pgn", std::string(GAME));
    if (c.bad == TEMPORARY_DIRECTORY) std::filesystem::create_directory(BOOK_TEMPORARY_NAME);
#ifndef _WIN32
    if (c.bad == FULL_DISK) std::filesystem::create_symlink("/dev/full", BOOK_TEMPORARY_NAME);
    {
      std::unique_ptr<FileSizeLimit> limit(c.bad == SIZE_LIMIT ? new FileSizeLimit(BOOK_INDEX_BYTES) : nullptr);
      EXPECT_EQ(runMaker(Filters()), c.output);
    }
#else
    EXPECT_EQ(runMaker(Filters()), c.output);
#endif
    EXPECT_EQ(readFile(BOOK_FILE_NAME), std::string(oldBook.begin(), oldBook.end()));
    EXPECT_EQ(exists(BOOK_TEMPORARY_NAME), c.bad == TEMPORARY_DIRECTORY) << "no half-written book is left";
    OPMOVE out[BOOK_CHOICE_LIMIT];
    const Lookup lookup = lookUp(start, out);
    EXPECT_EQ(lookup.count, 1);
    EXPECT_EQ(out[0].move, codeOf("d2d4"));
    O.freeOpenings();
  }
}

// A book holds bucket offsets up to 2^31 - 4: a bucket that would start further in is left
// out, and its index entry stays 0.
TEST_F(BookMakerTest, BucketsBeyondTheLargestOffsetAreLeftOut) {
  struct Case { uint64_t position; uint32_t fileIndex; size_t bytes; };
  const Case cases[] = {{BOOK_LARGEST_BUCKET_OFFSET, 0x1FFFFFFF, 4 + 16}, {BOOK_LARGEST_BUCKET_OFFSET + 4, 0, 0}};
  for (const Case& c : cases) {
    FILE* file = fopen("bucket", "w+b");
    ASSERT_NE(file, nullptr);
    BookBucket bucket = {1, 0, static_cast<OPMOVE*>(malloc(sizeof(OPMOVE))), nullptr};
    bucket.moves[0] = record(1, 2, 3);
    uint64_t position = c.position;
    writeBookBucket(file, bucket, bucket.moves, 1, position);
    fclose(file);
    EXPECT_EQ(bucket.fileIndex, c.fileIndex);
    EXPECT_EQ(position, c.position + c.bytes);
    EXPECT_EQ(bucket.moves, nullptr) << "the records are released";
    EXPECT_EQ(readFile("bucket").size(), c.bytes);
  }
}

#if defined(HAVE_ADDRESS_SPACE_LIMIT) && !defined(__SANITIZE_ADDRESS__)
const char* const MAKER = "void Parser::parsePGN\\(char\\*, int, int, int, int, int\\)";

TEST_F(BookMakerTest, TableThatCannotBeAllocatedStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  writeFile("openings.pgn", std::string(GAME));
  char name[] = "openings.pgn";
  EXPECT_EXIT(
      {
        limitAddressSpace(0);
        P.parsePGN(name, 0, 0, 10, 0, 0);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      std::string("parser.cpp:800: ") + MAKER + ": Assertion `Book2 != __null' failed.");
}

// Grows a bucket of `records` records with the maker's checks.
void growLargeBucket(int records) {
  const BookAllocationCheck moves = {"parser.cpp:963", "void Parser::parsePGN(char*, int, int, int, int, int)",
                                     "O->moves!=__null"};
  const BookAllocationCheck played = {"parser.cpp:964", moves.function, "O->played!=__null"};
  BookBucket bucket = {records, 0, nullptr, nullptr};
  growBookBucket(bucket, moves, &played);
}

// A bucket whose records cannot grow: the records, then the play counts.
TEST_F(BookMakerTest, RecordsThatCannotGrowStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int records = 1 << 24;  // 256 MB of records, 64 MB of play counts
  struct Case { uint64_t room; const char* message; };
  const Case cases[] = {{uint64_t(16) << 20, "parser.cpp:963: .*`O->moves!=__null' failed."},
                        {(uint64_t(256) + 16) << 20, "parser.cpp:964: .*`O->played!=__null' failed."}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          limitAddressSpace(c.room);
          growLargeBucket(records);
          exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), c.message);
  }
}
#endif

}  // namespace
