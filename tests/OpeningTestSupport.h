#pragma once
// Helpers shared by the opening book's tests: a fresh working directory per test (the book
// files have fixed names), book images built and read byte by byte, keys of positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/AddressSpaceLimit.h"

#include "board/Board.h"
#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/Opening.h"
#include "frontend/Parser.h"
#include "search/Game.h"

namespace booktest {

typedef std::vector<uint8_t> Bytes;

inline std::string readFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const char* name, const std::string& content) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << content;
}

inline void writeFile(const char* name, const Bytes& content) {
  writeFile(name, std::string(content.begin(), content.end()));
}

inline void putWord(Bytes& bytes, size_t at, uint32_t word) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(word >> (8 * i));
}

inline uint32_t wordAt(const std::string& bytes, size_t at) {
  uint32_t word = 0;
  for (int i = 0; i < 4; i++) word |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return word;
}

inline int16_t halfAt(const std::string& bytes, size_t at) {
  return int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
}

inline void putRecord(Bytes& bytes, size_t at, const OPMOVE& r) {
  putWord(bytes, at, r.keyLow);
  putWord(bytes, at + 4, r.keyHigh);
  putWord(bytes, at + 8, uint16_t(r.move) | uint32_t(uint16_t(r.weight)) << 16);
  putWord(bytes, at + 12, uint16_t(r.reserved) | uint32_t(uint16_t(r.score)) << 16);
}

inline OPMOVE recordAt(const std::string& bytes, size_t at) {
  return {wordAt(bytes, at), wordAt(bytes, at + 4), halfAt(bytes, at + 8), halfAt(bytes, at + 10),
          halfAt(bytes, at + 12), halfAt(bytes, at + 14)};
}

inline OPMOVE record(uint64_t key, int move, int weight, int score = 0, int reserved = 0) {
  return {keyLowOf(key), keyHighOf(key), int16_t(move), int16_t(weight), int16_t(reserved), int16_t(score)};
}

// The book lookup of `key` into `out` (room for BOOK_CHOICE_LIMIT records): the number of
// records found and the line the lookup printed. The capture of its output ends here, before
// the caller asserts anything: a fatal assertion inside a capture would end the whole test
// program and hide which test failed.
struct Lookup {
  int count;
  std::string printed;
};

inline Lookup lookUp(uint64_t key, OPMOVE* out) {
  testing::internal::CaptureStdout();
  const int count = O.getOpeningMove(key, out, BOOK_CHOICE_LIMIT);
  return {count, testing::internal::GetCapturedStdout()};
}

inline bool sameRecord(const OPMOVE& a, const OPMOVE& b) { return memcmp(&a, &b, sizeof a) == 0; }

inline std::string recordText(const OPMOVE& r) {
  return "{" + std::to_string(r.keyLow) + "," + std::to_string(r.keyHigh) + ", move " + std::to_string(r.move) +
         ", weight " + std::to_string(r.weight) + ", reserved " + std::to_string(r.reserved) + ", score " +
         std::to_string(r.score) + "}";
}

inline std::string recordsText(const std::vector<OPMOVE>& records) {
  std::string text;
  for (const OPMOVE& r : records) text += recordText(r) + " ";
  return text;
}

// A book image as the book makers lay it out: the index, then the buckets in increasing order.
inline Bytes bookImage(const std::map<int, std::vector<OPMOVE>>& buckets) {
  Bytes bytes(BOOK_INDEX_BYTES, 0);
  for (const auto& [k, records] : buckets) {
    const size_t at = bytes.size();
    putWord(bytes, 4 * size_t(k), uint32_t(at / 4));
    putWord(bytes, at, uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); i++) putRecord(bytes, at + 4 + 16 * i, records[i]);
  }
  return bytes;
}

// Reads a book file back, checking its layout: every used index entry points to the next
// bucket in increasing order with no gaps, and the buckets fill the file exactly.
inline std::map<int, std::vector<OPMOVE>> readBook(const std::string& bytes) {
  std::map<int, std::vector<OPMOVE>> buckets;
  if (bytes.empty()) return buckets;
  EXPECT_GE(bytes.size(), size_t(BOOK_INDEX_BYTES));
  if (bytes.size() < size_t(BOOK_INDEX_BYTES)) return buckets;
  size_t next = BOOK_INDEX_BYTES;
  for (int k = 0; k < BOOK_BUCKETS; k++) {
    const uint32_t entry = wordAt(bytes, 4 * size_t(k));
    if (entry == 0) continue;
    EXPECT_EQ(size_t(entry) * 4, next) << "bucket " << k;
    const uint32_t count = wordAt(bytes, next);
    std::vector<OPMOVE>& records = buckets[k];
    for (uint32_t i = 0; i < count && next + 4 + 16 * (i + 1) <= bytes.size(); i++)
      records.push_back(recordAt(bytes, next + 4 + 16 * i));
    next += 4 + 16 * size_t(count);
  }
  EXPECT_EQ(next, bytes.size());
  return buckets;
}

// Every record of a book file, in file order.
inline std::vector<OPMOVE> allRecords(const std::string& bytes) {
  std::vector<OPMOVE> records;
  for (const auto& bucket : readBook(bytes)) records.insert(records.end(), bucket.second.begin(), bucket.second.end());
  return records;
}

inline int squareOf(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }
inline int codeOf(const char* text) { return squareOf(text) + 64 * squareOf(text + 2); }

// The key that a game reaches from the start position after the given coordinate moves.
inline uint64_t keyAfter(const std::vector<const char*>& moves) {
  B.setupBoard(START_POSITION);
  for (const char* text : moves) {
    Move list[MAX_MOVES];
    Move* end = B.getMoveList(list);
    Move* m = list;
    while (m < end && (*m & 0x7FFF) != codeOf(text)) m++;
    EXPECT_NE(m, end) << text;
    if (m != end) B.doMove(*m);
  }
  return B.getKey();
}

// A death test of the "threadsafe" style runs its test again in a child process: the pid of
// the test process that started it, or 0 when this process runs its tests itself.
inline long deathTestParent() {
#ifndef _WIN32
  if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return long(getppid());
#endif
  return 0;
}

// Each test runs in a fresh working directory with no book open and the start position set.
// A death test's child works in its parent's directory and leaves it to the parent to remove.
class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool ready = false;
    if (!ready) {
      precalculateBitboards();
      H.initHash();
      ready = true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const long parent = deathTestParent();
    ownsDirectory = parent == 0;
    previous = std::filesystem::current_path();
    directory = std::filesystem::temp_directory_path() /
                ("brenvalor-book-" + std::to_string(ownsDirectory ? long(getpid()) : parent) + "-" +
                 test->test_suite_name() + "." + test->name());
    if (ownsDirectory) {
      std::filesystem::remove_all(directory);
      std::filesystem::create_directory(directory);
    }
    std::filesystem::current_path(directory);
    O.bookFile = nullptr;
    B.setupBoard(START_POSITION);
    G.initializeGame();
    G.bookMisses = 0;
  }
  void TearDown() override {
    O.freeOpenings();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    if (ownsDirectory) std::filesystem::remove_all(directory, ignored);
  }

  // Opens the book as the set-up does, without its message.
  void openBook() {
    testing::internal::CaptureStdout();
    O.readOpenings();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(O.bookFile, nullptr);
  }

  std::filesystem::path previous, directory;
  bool ownsDirectory = true;
};

}  // namespace booktest
