// The book file's lookup, the book-move check and the weighted book choice.
#include <cstdlib>

#include "search/Computer.h"
#include "tests/OpeningTestSupport.h"

namespace {

using namespace booktest;

// Fixture for the book lookup and the book-move check; each test writes its own book image under
// BOOK_FILE_NAME.
class OpeningTest : public BookTest {
 protected:
  // Looks `key` up with room for `capacity` records; returns the records and the output.
  std::vector<OPMOVE> lookUp(uint64_t key, std::string* output = nullptr, int capacity = BOOK_READ_LIMIT) {
    // The buffer always holds one record more than the largest capacity, whatever capacity is
    // asked for; it is trimmed to the returned count afterwards.
    std::vector<OPMOVE> out(BOOK_READ_LIMIT + 1);
    testing::internal::CaptureStdout();
    const int count = O.getOpeningMove(key, out.data(), capacity);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (output) *output = printed;
    EXPECT_GE(count, 0);
    EXPECT_LE(count, capacity);
    const std::string last = "Book moves: " + std::to_string(count) + "\n";
    // Other messages may come first, but the output must end with the "Book moves: N" line for the
    // returned count.
    EXPECT_TRUE(printed.size() >= last.size() && printed.compare(printed.size() - last.size(), last.size(), last) == 0)
        << printed;
    out.resize(count);
    return out;
  }

  // The image goes to disk before openBook, so the lookup reads it from the file.
  void useBook(const Bytes& image) {
    writeFile(BOOK_FILE_NAME, image);
    openBook();
  }

  std::string fen() {
    char text[100];
    // The FEN text lets a test compare the whole position before and after a refused move.
    B.toFen(text);
    return text;
  }
};

const uint64_t KEY = 0x123456789ABCDEF0ULL;
// Flipping bit 12 leaves bits 49 to 63 unchanged. With KEY >> 49 = 0x1234 >> 1 = 2330, both keys
// fall into bucket 2330.
const uint64_t SAME_BUCKET_KEY = KEY ^ 0x0000000000001000ULL;  // same top 15 bits
const int BUCKET = int(KEY >> 49);

TEST_F(OpeningTest, ReadingReportsWhetherTheBookIsThere) {
  testing::internal::CaptureStdout();
  // With no file present, readOpenings prints the missing-book message and leaves bookFile null.
  O.readOpenings();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find binary openingbook!\n");
  EXPECT_EQ(O.bookFile, nullptr);
  // The second freeOpenings shows that closing sets bookFile back to null.
  O.freeOpenings();  // closing no book is harmless

  writeFile(BOOK_FILE_NAME, bookImage({}));
  testing::internal::CaptureStdout();
  O.readOpenings();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading binary openingbook!\n");
  EXPECT_NE(O.bookFile, nullptr);
  O.freeOpenings();
  EXPECT_EQ(O.bookFile, nullptr);
}

TEST_F(OpeningTest, WithoutABookEveryLookupSaysSo) {
  OPMOVE out[1];
  testing::internal::CaptureStdout();
  const int found = O.getOpeningMove(KEY, out, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no book found\n");
  EXPECT_EQ(found, 0);
}

TEST_F(OpeningTest, EmptyIndexEntryGivesNoRecordsAndLeavesTheBufferAlone) {
  // The only record sits one bucket higher, with its key one step higher in the bucket bits, so
  // BUCKET's own entry is empty.
  useBook(bookImage({{BUCKET + 1, {record(KEY + (1ULL << 49), 1, 1)}}}));
  OPMOVE out[1] = {record(7, 7, 7)};
  testing::internal::CaptureStdout();
  const int found = O.getOpeningMove(KEY, out, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Book moves: 0\n");
  EXPECT_EQ(found, 0);
  // A lookup that finds nothing writes nothing into the caller's buffer.
  EXPECT_TRUE(sameRecord(out[0], record(7, 7, 7)));
}

TEST_F(OpeningTest, RecordsOfThePositionComeWholeInFileOrder) {
  const std::vector<OPMOVE> mine = {record(KEY, 2356, 60, 1, 5), record(KEY, 2739, 30, -1), record(KEY, 0, 10)};
  // The position's records are interleaved with another key of the same bucket; only the matching
  // ones come back, in file order.
  useBook(bookImage({{BUCKET, {record(SAME_BUCKET_KEY, 1, 1), mine[0], mine[1], record(SAME_BUCKET_KEY, 2, 2), mine[2]}}}));
  std::string output;
  const std::vector<OPMOVE> found = lookUp(KEY, &output);
  EXPECT_EQ(output, "Book moves: 3\n");
  ASSERT_EQ(found.size(), 3u);
  for (int i = 0; i < 3; i++) EXPECT_TRUE(sameRecord(found[i], mine[i])) << recordText(found[i]);

  // Only other positions in the bucket.
  EXPECT_TRUE(lookUp(KEY ^ 0x00000000FFFFFFFFULL).empty());
  // Keys that differ only below bit 49 share the bucket, yet they match none of its records.
  EXPECT_TRUE(lookUp(KEY ^ 0x0000FFFF00000000ULL).empty());
}

TEST_F(OpeningTest, CountAboveTwoThousandIsCutAndSaidSo) {
  struct Case { int matchAt; size_t expected; };
  // The bucket holds 2001 records, one over the limit. A match at index 1999 is found and one at
  // index 2000 is not, so only the first 2000 records are read.
  for (Case c : {Case{1999, 1}, Case{2000, 0}}) {
    std::vector<OPMOVE> records(2001, record(SAME_BUCKET_KEY, 1, 1));
    records[c.matchAt] = record(KEY, 2356, 9);
    useBook(bookImage({{BUCKET, records}}));
    std::string output;
    EXPECT_EQ(lookUp(KEY, &output).size(), c.expected);
    // The warning line comes first and carries the stored count 2001.
    EXPECT_EQ(output, "to many bookmoves! 2001 32768\nBook moves: " + std::to_string(c.expected) + "\n");
    O.freeOpenings();
  }
}

TEST_F(OpeningTest, CountBeyondTheBucketReadsTheFollowingBytes) {
  // One record in the bucket, two more of the position stored after it, outside any bucket.
  Bytes image = bookImage({{BUCKET, {record(KEY, 1, 1)}}});
  // These records are appended after the bucket and belong to no index entry.
  putRecord(image, image.size(), record(KEY, 2, 2));
  putRecord(image, image.size(), record(SAME_BUCKET_KEY, 3, 3));
  putRecord(image, image.size(), record(KEY, 4, 4));
  for (uint32_t count : {3u, 4u, 10u}) {
    // Overwrites the bucket's count word so the lookup reads on past its one record. A count of 3
    // reaches records 1 and 2; counts of 4 and 10 also reach record 4, and 10 runs past the end of
    // the file without adding anything.
    putWord(image, BOOK_INDEX_BYTES, count);
    useBook(image);
    const std::vector<OPMOVE> found = lookUp(KEY);
    const std::vector<int16_t> expected = count == 3 ? std::vector<int16_t>{1, 2} : std::vector<int16_t>{1, 2, 4};
    ASSERT_EQ(found.size(), expected.size()) << count;
    for (size_t i = 0; i < found.size(); i++) EXPECT_TRUE(sameRecord(found[i], record(KEY, expected[i], expected[i])));
    O.freeOpenings();
  }
}

// Damaged and truncated books give no records beyond what the file holds, and no crash.
TEST_F(OpeningTest, DamagedBooksGiveOnlyRecordsActuallyRead) {
  const OPMOVE mine = record(KEY, 2356, 9);
  const Bytes good = bookImage({{BUCKET, {mine, mine, mine}}});
  struct Case { const char* what; Bytes image; size_t expected; const char* extra; };
  std::vector<Case> cases;
  cases.push_back({"empty file", Bytes(), 0, ""});
  // The cut falls two bytes into BUCKET's four-byte index entry.
  cases.push_back({"index cut before the entry", Bytes(good.begin(), good.begin() + 4 * BUCKET + 2), 0, ""});
  cases.push_back({"count word cut short", Bytes(good.begin(), good.begin() + BOOK_INDEX_BYTES + 2), 0, ""});
  // The cut keeps the four-byte count, one whole sixteen-byte record and half of the next, so one
  // record comes back.
  cases.push_back({"bucket cut in its second record", Bytes(good.begin(), good.begin() + BOOK_INDEX_BYTES + 4 + 16 + 8), 1, ""});
  Bytes beyond = good;
  putWord(beyond, 4 * BUCKET, 0x10000000);  // an offset far beyond the end of the file
  cases.push_back({"offset beyond the file", beyond, 0, ""});
  Bytes huge = good;
  putWord(huge, 4 * BUCKET, 0xFFFFFFFF);  // an offset no index can hold
  cases.push_back({"offset beyond 2^31", huge, 0, ""});
  Bytes negative = good;
  // A count word of all ones read as a signed value is negative, so no record is read.
  putWord(negative, BOOK_INDEX_BYTES, 0xFFFFFFFF);
  cases.push_back({"negative count", negative, 0, ""});
  Bytes large = good;
  putWord(large, BOOK_INDEX_BYTES, 0x7FFFFFFF);
  // The count exceeds the limit, so the warning is printed, but only the three records the file
  // holds are returned.
  cases.push_back({"count larger than the file", large, 3, "to many bookmoves! 2147483647 32768\n"});
  Bytes intoIndex = good;
  // An offset of 1 points into the index itself; the lookup returns nothing there.
  putWord(intoIndex, 4 * BUCKET, 1);  // a bucket inside the index
  cases.push_back({"offset into the index", intoIndex, 0, ""});

  for (const Case& c : cases) {
    useBook(c.image);
    std::string output;
    EXPECT_EQ(lookUp(KEY, &output).size(), c.expected) << c.what;
    EXPECT_EQ(output, std::string(c.extra) + "Book moves: " + std::to_string(c.expected) + "\n") << c.what;
    // Closing after each case makes the next useBook open the new image.
    O.freeOpenings();
  }
}

TEST_F(OpeningTest, LookupCopiesNoMoreThanTheCallerHasRoomFor) {
  std::vector<OPMOVE> records;
  for (int i = 0; i < 400; i++) records.push_back(record(KEY, i + 1, 1));
  useBook(bookImage({{BUCKET, records}}));
  std::string output;
  // 400 matching records but room for BOOK_CHOICE_LIMIT: the first 300 in file order are returned,
  // and the printed count is 300, not 400.
  const std::vector<OPMOVE> found = lookUp(KEY, &output, BOOK_CHOICE_LIMIT);
  EXPECT_EQ(output, "Book moves: 300\n");
  ASSERT_EQ(found.size(), 300u);
  EXPECT_EQ(found[0].move, 1);
  EXPECT_EQ(found[299].move, 300);
}

TEST_F(OpeningTest, EveryLookupReadsTheFileAfresh) {
  // The last bucket's index entry lies just before the first bucket: one read could hold both.
  const uint64_t lastBucketKey = 0xFFFF00000000ABCDULL;
  for (uint64_t key : {KEY, lastBucketKey}) {
    const int bucket = bookBucketOf(key);
    useBook(bookImage({{bucket, {record(key, 1, 1)}}}));
    ASSERT_EQ(lookUp(key).size(), 1u);
    // The file is rewritten without reopening the book, so the second lookup finding two records
    // shows that each lookup reads from disk.
    writeFile(BOOK_FILE_NAME, bookImage({{bucket, {record(key, 2, 1), record(key, 3, 1)}}}));
    const std::vector<OPMOVE> found = lookUp(key);
    ASSERT_EQ(found.size(), 2u) << bucket;
    EXPECT_EQ(found[0].move, 2);
    // An empty file gives no records, even though the earlier lookup succeeded.
    writeFile(BOOK_FILE_NAME, std::string());
    EXPECT_TRUE(lookUp(key).empty());
    O.freeOpenings();
  }
}

// ---------------------------------------------------------------------------------------
// The book-move check.

int checkBookMove(int move, std::string* output) {
  testing::internal::CaptureStdout();
  // parseBookMove returns 1 when it plays the move and 0 when it refuses it; any message it prints
  // is captured.
  const int played = P.parseBookMove(short(move));
  *output = testing::internal::GetCapturedStdout();
  return played;
}

TEST_F(OpeningTest, BookMoveIsPlayedAndRecorded) {
  std::string output;
  EXPECT_EQ(checkBookMove(codeOf("e2e4"), &output), 1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(G.moveCount, 1);
  EXPECT_EQ(G.gameMoves[0], codeOf("e2e4"));
  // A played book move changes the board and is appended to G.gameMoves.
  EXPECT_EQ(B.pieceOnBoard(squareOf("e4")), PAWN);
}

TEST_F(OpeningTest, CastlingIsPlayedWithOrWithoutItsMark) {
  const char* position = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  for (int code : {int(WHITE_SHORT_CASTLE), codeOf("e1g1"), int(WHITE_LONG_CASTLE), codeOf("e1c1")}) {
    B.setupBoard(position);
    G.initializeGame();
    std::string output;
    EXPECT_EQ(checkBookMove(code, &output), 1) << code;
    // Whether or not the code carries MOVE_SPECIAL, the move is recorded with the mark, and the
    // rook lands on f1 for a g1 target and on d1 otherwise.
    EXPECT_EQ(G.gameMoves[0], short(code | MOVE_SPECIAL)) << code;
    EXPECT_EQ(std::abs(B.pieceOnBoard(moveTo(code) == squareOf("g1") ? squareOf("f1") : squareOf("d1"))), ROOK);
  }
}

TEST_F(OpeningTest, RefusedBookMovesLeaveTheGameAsItWas) {
  struct Case { const char* position; int code; const char* message; };
  // Codes are printed as signed 16-bit numbers, so a code with the top mark set shows as negative.
  const Case cases[] = {
      {START_POSITION, 0, "wrong book move (impossible move): 0\n"},
      {START_POSITION, codeOf("e2e5"), "wrong book move (impossible move): 1844\n"},
      // A plain move stored with the castling and en-passant mark matches no generated code.
      {START_POSITION, short(codeOf("e2e4") | MOVE_SPECIAL), "wrong book move (impossible move): -30412\n"},
      // The king may not step into the rook's file, the knight on d2 is pinned against it.
      {"4k3/8/8/8/8/8/3N4/3K2r1 w - - 0 1", codeOf("d1e1"), "wrong book move (illegal move): 3899\n"},
      {"4k3/3r4/8/8/8/8/3N4/3K4 w - - 0 1", codeOf("d2f3"), "wrong book move (illegal move): 2931\n"},
  };
  // Each refusal must leave the FEN, the hash key and the move count exactly as they were.
  for (const Case& c : cases) {
    B.setupBoard(c.position);
    G.initializeGame();
    const std::string before = fen();
    const uint64_t key = B.getKey();
    std::string output;
    EXPECT_EQ(checkBookMove(c.code, &output), 0) << c.code;
    EXPECT_EQ(output, c.message);
    EXPECT_EQ(fen(), before);
    EXPECT_EQ(B.getKey(), key);
    EXPECT_EQ(G.moveCount, 0);
  }
}

TEST_F(OpeningTest, BookMoveThatRepeatsAPositionIsRefused) {
  std::string output;
  // After these three moves, f6g8 would bring back the start position a second time, and the check
  // refuses it as a draw.
  for (const char* move : {"g1f3", "g8f6", "f3g1"}) ASSERT_EQ(checkBookMove(codeOf(move), &output), 1);
  const std::string before = fen();
  EXPECT_EQ(checkBookMove(codeOf("f6g8"), &output), 0);
  EXPECT_EQ(output, "wrong book move (leads to draw): " + std::to_string(codeOf("f6g8")) + "\n");
  EXPECT_EQ(fen(), before);
  EXPECT_EQ(G.moveCount, 3);
}

// ---------------------------------------------------------------------------------------
// The weighted book choice.

class BookChoiceTest : public OpeningTest {
 protected:
  // Plays a book move with the generator seeded by `seed`; returns its result and output.
  int choose(unsigned seed, std::string* output) {
    // Seeding srand makes the rand() value that bookMove draws predictable.
    srand(seed);
    testing::internal::CaptureStdout();
    const int played = C.bookMove();
    *output = testing::internal::GetCapturedStdout();
    return played;
  }
  // A seed whose first random number leaves `remainder` modulo `total`.
  unsigned seedFor(int remainder, int total) {
    // Tries seeds upward from 1 until the first rand() value has the wanted remainder.
    for (unsigned seed = 1;; seed++) {
      srand(seed);
      if (rand() % total == remainder) return seed;
    }
  }
  uint64_t startKey() { return keyAfter({}); }
};

TEST_F(BookChoiceTest, WeightsThreeAndOneSplitTheRandomNumbers) {
  const uint64_t key = startKey();
  // Weights 3 and 1 total 4: remainders 0 to 2 select e2e4 and remainder 3 selects d2d4, so the
  // weights are added up in record order.
  useBook(bookImage({{int(key >> 49), {record(key, codeOf("e2e4"), 3), record(key, codeOf("d2d4"), 1)}}}));
  for (int remainder = 0; remainder < 4; remainder++) {
    B.setupBoard(START_POSITION);
    G.initializeGame();
    G.bookMisses = 2;
    std::string output;
    EXPECT_EQ(choose(seedFor(remainder, 4), &output), 1);
    const char* expected = remainder < 3 ? "e2e4" : "d2d4";
    EXPECT_EQ(output, std::string("Book moves: 2\nmove ") + expected + "\n");
    EXPECT_EQ(G.moveCount, 1);
    EXPECT_EQ(G.gameMoves[0], codeOf(expected));
    // A played book move resets bookMisses to 0.
    EXPECT_EQ(G.bookMisses, 0);
  }
}

TEST_F(BookChoiceTest, NoBookMoveWhenNothingCanBeChosen) {
  const uint64_t key = startKey();
  const int bucket = int(key >> 49);
  // 300 records of weight 0 fill the lookup's room; the d2d4 record with weight 5 is never read,
  // so the total weight stays 0.
  std::vector<OPMOVE> beyondChoice(BOOK_CHOICE_LIMIT, record(key, codeOf("e2e4"), 0));
  beyondChoice.push_back(record(key, codeOf("d2d4"), 5));  // the 301st record is not chosen among
  struct Case { const char* what; std::vector<OPMOVE> records; const char* output; };
  const Case cases[] = {
      {"no record of the position", {record(key ^ 1, codeOf("e2e4"), 1)}, "Book moves: 0\n"},
      {"weights adding up to 0", {record(key, codeOf("e2e4"), 0)}, "Book moves: 1\n"},
      {"negative weights", {record(key, codeOf("e2e4"), -3), record(key, codeOf("d2d4"), 1)}, "Book moves: 2\n"},
      {"more records than the choice takes", beyondChoice, "Book moves: 300\n"},
      {"a move the board refuses", {record(key, codeOf("e2e5"), 1)},
       "Book moves: 1\nwrong book move (impossible move): 1844\n"},
  };
  for (const Case& c : cases) {
    useBook(bookImage({{bucket, c.records}}));
    std::string output;
    EXPECT_EQ(choose(1, &output), 0) << c.what;
    EXPECT_EQ(output, c.output) << c.what;
    EXPECT_EQ(G.moveCount, 0) << c.what;
    // A refused or impossible choice leaves the board's key unchanged and plays nothing.
    EXPECT_EQ(B.getKey(), key) << c.what;
    O.freeOpenings();
  }
}

TEST_F(BookChoiceTest, BookIsNotAskedAfterFourSearches) {
  const uint64_t key = startKey();
  useBook(bookImage({{int(key >> 49), {record(key, codeOf("e2e4"), 1)}}}));
  // At 4 misses, bookMove neither prints nor looks anything up; at 3, it still consults the book.
  G.bookMisses = 4;
  std::string output;
  EXPECT_EQ(choose(1, &output), 0);
  EXPECT_EQ(output, "");
  G.bookMisses = 3;
  EXPECT_EQ(choose(1, &output), 1);
  EXPECT_EQ(output, "Book moves: 1\nmove e2e4\n");
}

TEST_F(BookChoiceTest, WithoutABookTheLookupSaysSoAndTheEngineSearches) {
  std::string output;
  // With no book open, the lookup prints its notice and bookMove returns 0, so no move is played.
  EXPECT_EQ(choose(1, &output), 0);
  EXPECT_EQ(output, "no book found\n");
}

}  // namespace
