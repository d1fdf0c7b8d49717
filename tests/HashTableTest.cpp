/*
 * Tests the global hash table H: how HASHSIZE sets the table size, how stores are accepted or
 * refused by depth and age, how ageing and probing change an entry's age, and what happens after
 * release or when allocation fails. Each side to move has its own table of H.Size slots, and a key
 * always maps to slot key & Mask. The fixture starts every test from aged 32-slot tables and
 * restores the global HASHSIZE and allocation afterwards. This lets later tests see the table as
 * earlier tests left it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "board/HashTable.h"
#include "frontend/Settings.h"
#include "tests/AddressSpaceLimit.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>

#include <vector>
#endif


namespace {

// Two different positions that share a slot in every table size.
const uint64_t KEY = 0x0123456789ABCDEFULL;
// Flipping only the top byte leaves the low 26 bits unchanged. The largest table has 67108864 =
// 2^26 slots, so key & Mask is the same for both keys at every size.
const uint64_t SAME_SLOT_KEY = KEY ^ 0xFF00000000000000ULL;
const int WHITE = 0, BLACK = 1;
// Depths here are whole multiples of this unit. Depth 0 and negative depths are tested as entries
// that are never found.
const int PLY = 16;

// Keeps the global table as other tests left it: sized from HASHSIZE, allocated or not.
class HashTableTest : public ::testing::Test {
 protected:
  // Both values are saved before setUpTables(0) changes HASHSIZE and reallocates. TearDown needs
  // them to put the global table back.
  void SetUp() override {
    savedHashSize = HASHSIZE;
    hadTables = H.WhiteTable != nullptr;
    setUpTables(0);
  }
  // Tables are rebuilt only if they existed before the test, and they are not aged again.
  void TearDown() override {
    H.freeHash();
    HASHSIZE = savedHashSize;
    if (hadTables) H.initHash();
  }
  // As the program entry does: allocate, then mark everything old.
  void setUpTables(int hashSize) {
    HASHSIZE = hashSize;
    H.initHash();
    H.spoilTable();
  }
  // The arguments are reordered for updateHash, which takes key, side, score, move, type, depth.
  // The tests read the result as 1 when the entry was written and 0 when it was refused.
  int store(uint64_t key, int depth, int16_t move, int16_t score = 50, int type = HASH_EXACT, int side = WHITE) {
    return H.updateHash(key, side, score, move, type, depth);
  }
  int savedHashSize = 0;
  bool hadTables = false;
};

struct SizeCase {
  int hashSize;
  int size;
};

class HashTableSizeTest : public HashTableTest {
 protected:
  void expectSizes(const SizeCase* cases, int count) {
    for (int i = 0; i < count; i++) {
      const SizeCase& c = cases[i];
      HASHSIZE = c.hashSize;
      H.initHash();  // not aged: that would touch every page of the largest tables
      EXPECT_EQ(H.Size, c.size) << c.hashSize;
      EXPECT_EQ(H.Mask, c.size - 1) << c.hashSize;
      // The last slot is real memory in both tables.
      uint64_t lastSlot = uint64_t(H.Mask);
      EXPECT_EQ(store(lastSlot, PLY, 7, 50, HASH_EXACT, WHITE), 1) << c.hashSize;
      EXPECT_EQ(store(lastSlot, PLY, 7, 50, HASH_EXACT, BLACK), 1) << c.hashSize;
      H.freeHash();
    }
  }
};

TEST_F(HashTableSizeTest, SizeDoublesWithEachStepOfHashSizeAndNegativeSettingsGiveTheSmallest) {
  // The size is 32 << HASHSIZE: 12 gives 32 * 4096 = 131072. Negative settings give the size of
  // setting 0.
  const SizeCase cases[] = {{0, 32}, {1, 64}, {12, 131072}, {-1, 32}, {INT_MIN, 32}};
  expectSizes(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(HashTableSizeTest, LargestTablesAndSettingsAboveThemGiveTheLargest) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "gigabyte tables take many seconds under the sanitizers";
#endif
  // 20 gives 32 << 20 = 33554432. 21 reaches the cap of 67108864, and every larger setting stays
  // at the cap.
  const SizeCase cases[] = {{20, 33554432}, {21, 67108864}, {22, 67108864}, {INT_MAX, 67108864}};
  expectSizes(cases, sizeof cases / sizeof cases[0]);
}

#ifndef _WIN32
// Pages of the block that are not in memory.
long pagesNotResident(const void* block, size_t bytes) {
  // The start is rounded down to a page and the length is counted from that point, so a block that
  // begins mid-page has its first page included. With 4096-byte pages, 8192 bytes at offset 0x10
  // into a page span 8208 bytes, which is 3 pages.
  const uintptr_t pageBytes = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = uintptr_t(block) & ~(pageBytes - 1);
  const size_t length = uintptr_t(block) + bytes - start;
  std::vector<unsigned char> resident((length + pageBytes - 1) / pageBytes);
  // If mincore fails, every page is reported as missing, so the test fails rather than passing by
  // default.
  if (mincore(reinterpret_cast<void*>(start), length, resident.data()) != 0) return long(resident.size());
  // mincore sets the low bit of each byte for a page that is resident.
  return long(std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return !(page & 1); }));
}

// The set-up takes every page of both tables up, so that no search pays for it.
TEST_F(HashTableSizeTest, EveryPageOfBothTablesIsInMemoryAfterSetUp) {
  for (int hashSize : {12, 20}) {
#ifdef __SANITIZE_ADDRESS__
    if (hashSize > 12) continue;  // gigabyte tables take many seconds under the sanitizers
#endif
    HASHSIZE = hashSize;
    // Only initHash runs here, without spoilTable, so any page it did not touch would show up as
    // not resident.
    H.initHash();
    const size_t bytes = size_t(H.Size) * sizeof(HASHENTRY);
    EXPECT_EQ(0, pagesNotResident(H.WhiteTable, bytes)) << hashSize;
    EXPECT_EQ(0, pagesNotResident(H.BlackTable, bytes)) << hashSize;
    H.freeHash();
  }
}
#endif

TEST_F(HashTableTest, FreshTablesFindNothingNotEvenKeyZero) {
  for (uint64_t key : {uint64_t(0), KEY, ~uint64_t(0)}) {
    EXPECT_EQ(H.probeHash(WHITE, key), nullptr);
    EXPECT_EQ(H.probeHash(BLACK, key), nullptr);
  }
}

TEST_F(HashTableTest, StoredEntryIsFoundWithItsFields) {
  EXPECT_EQ(store(KEY, 3 * PLY, 1234, -75, HASH_LOWER), 1);
  HASHENTRY* entry = H.probeHash(WHITE, KEY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->move, 1234);
  EXPECT_EQ(entry->key, KEY);
  EXPECT_EQ(entry->depth, 3 * PLY);
  EXPECT_EQ(entry->score, -75);
  EXPECT_EQ(H.getType(entry->flags), HASH_LOWER);
  // The entry type is stored in the flags above bit 6. getType reads it back from there.
  EXPECT_EQ(entry->flags, HASH_LOWER << 6);
  EXPECT_EQ(H.probeHash(WHITE, SAME_SLOT_KEY), nullptr);  // same slot, other position
}

TEST_F(HashTableTest, EntriesOfNoDepthOccupyTheirSlotButAreNeverFound) {
  for (int depth : {0, -PLY}) {
    H.spoilTable();
    EXPECT_EQ(store(KEY, depth, 99), 1) << depth;
    EXPECT_EQ(H.probeHash(WHITE, KEY), nullptr) << depth;
    // The slot is read directly, bypassing probeHash, to show that the entry really took the slot.
    EXPECT_EQ(H.WhiteTable[KEY & uint64_t(H.Mask)].key, KEY) << depth;
  }
}

TEST_F(HashTableTest, ShallowerStoreOfTheSamePositionIsRefusedButFillsAMissingMove) {
  ASSERT_EQ(store(KEY, 4 * PLY, 0, 30, HASH_UPPER), 1);
  // Ageing first shows that being old does not let a shallower store of the same key replace the
  // entry.
  H.spoilTable();
  EXPECT_EQ(store(KEY, 2 * PLY, 555, -10, HASH_EXACT), 0);
  HASHENTRY* entry = H.probeHash(WHITE, KEY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->move, 555);  // taken although the store was refused
  EXPECT_EQ(entry->depth, 4 * PLY);
  EXPECT_EQ(entry->score, 30);
  EXPECT_EQ(H.getType(entry->flags), HASH_UPPER);

  EXPECT_EQ(store(KEY, 2 * PLY, 777), 0);  // a stored move is kept
  EXPECT_EQ(H.probeHash(WHITE, KEY)->move, 555);
}

TEST_F(HashTableTest, RefusedStoreStillMakesTheEntryYoung) {
  ASSERT_EQ(store(KEY, 4 * PLY, 10), 1);
  H.spoilTable();
  EXPECT_EQ(store(KEY, 2 * PLY, 11), 0);
  // Even a refused store of the same key marks the entry young again, undoing the ageing just
  // done.
  EXPECT_FALSE(H.isOld(&H.WhiteTable[KEY & uint64_t(H.Mask)]));
}

TEST_F(HashTableTest, EqualOrDeeperStoreOfTheSamePositionReplacesScoreDepthAndType) {
  ASSERT_EQ(store(KEY, 4 * PLY, 321, 30, HASH_UPPER), 1);
  // Move 0 counts as having no move, so the stored move is left as it was.
  EXPECT_EQ(store(KEY, 4 * PLY, 0, -20, HASH_LOWER), 1);
  HASHENTRY* entry = H.probeHash(WHITE, KEY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->move, 321);  // no new move: the old one stays
  EXPECT_EQ(entry->score, -20);
  EXPECT_EQ(H.getType(entry->flags), HASH_LOWER);

  EXPECT_EQ(store(KEY, 6 * PLY, 400, 5, HASH_EXACT), 1);
  entry = H.probeHash(WHITE, KEY);
  EXPECT_EQ(entry->move, 400);
  EXPECT_EQ(entry->depth, 6 * PLY);
  EXPECT_EQ(entry->score, 5);
}

TEST_F(HashTableTest, DeeperYoungEntryOfAnotherPositionHoldsItsSlotUntilAged) {
  ASSERT_EQ(store(KEY, 5 * PLY, 42), 1);
  // A young entry of another position at 5 plies keeps the slot against a store of only 2 plies.
  EXPECT_EQ(store(SAME_SLOT_KEY, 2 * PLY, 43), 0);
  ASSERT_NE(H.probeHash(WHITE, KEY), nullptr);

  H.spoilTable();
  // Once the entry is aged, the shallower store of the other position replaces it completely.
  EXPECT_EQ(store(SAME_SLOT_KEY, 2 * PLY, 0), 1);
  EXPECT_EQ(H.probeHash(WHITE, KEY), nullptr);
  HASHENTRY* entry = H.probeHash(WHITE, SAME_SLOT_KEY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->move, 0);  // overwritten whole, the move too
  EXPECT_EQ(entry->depth, 2 * PLY);
}

TEST_F(HashTableTest, EqualDepthReplacesAnotherPositionEvenWhenYoung) {
  ASSERT_EQ(store(KEY, 3 * PLY, 42), 1);
  // With equal depth, the new position wins even though the old entry is young.
  EXPECT_EQ(store(SAME_SLOT_KEY, 3 * PLY, 43), 1);
  EXPECT_EQ(H.probeHash(WHITE, SAME_SLOT_KEY)->move, 43);
}

TEST_F(HashTableTest, FindingAnAgedEntryMakesItYoungAgain) {
  ASSERT_EQ(store(KEY, 5 * PLY, 42), 1);
  H.spoilTable();
  // The probe marks the aged entry young again, so the shallower store below is refused, just as
  // it would be for a fresh entry.
  ASSERT_NE(H.probeHash(WHITE, KEY), nullptr);
  EXPECT_EQ(store(SAME_SLOT_KEY, 2 * PLY, 43), 0);
  EXPECT_NE(H.probeHash(WHITE, KEY), nullptr);
}

TEST_F(HashTableTest, AgeingKeepsEntriesFindable) {
  ASSERT_EQ(store(KEY, 2 * PLY, 42, 17), 1);
  H.spoilTable();
  HASHENTRY* entry = H.probeHash(WHITE, KEY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->score, 17);
  EXPECT_FALSE(H.isOld(entry));
}

TEST_F(HashTableTest, AgeingMoreOftenThanTheAgeNumberCountsLeavesEveryEntryOld) {
  // Before each ageing a slot of the lower half is stored, one more each time, then the last of
  // them again and again; the upper half stays as the tables began. So the entries keep many
  // ages, the young ones and the fresh tables' own among them, while the count goes round.
  const long long ageings = 2LL * (std::numeric_limits<decltype(H.Age)>::max() + 1) + 3;
  const long long lastStoredSlot = H.Size / 2 - 1;
  for (long long ageing = 0; ageing < ageings; ageing++) {
    const uint64_t slot = uint64_t(std::min(ageing, lastStoredSlot));
    ASSERT_EQ(store(slot, PLY, 1, 0, HASH_EXACT, WHITE), 1) << ageing;
    ASSERT_EQ(store(slot, PLY, 1, 0, HASH_EXACT, BLACK), 1) << ageing;
    H.spoilTable();
    int young = 0;
    // Each table contributes 1 for every entry that is not old. After spoilTable, the total must
    // be 0 however many ages the entries carry.
    for (int i = 0; i < H.Size; i++) young += !H.isOld(&H.WhiteTable[i]) + !H.isOld(&H.BlackTable[i]);
    ASSERT_EQ(young, 0) << ageing;
  }
  // The usual life of an entry goes on: a probe makes it young, ageing old again.
  ASSERT_EQ(store(KEY, 5 * PLY, 42), 1);
  H.spoilTable();
  ASSERT_NE(H.probeHash(WHITE, KEY), nullptr);
  EXPECT_EQ(store(SAME_SLOT_KEY, 2 * PLY, 43), 0);
  H.spoilTable();
  EXPECT_EQ(store(SAME_SLOT_KEY, 2 * PLY, 43), 1);
}

TEST_F(HashTableTest, EachSideToMoveHasItsOwnTable) {
  ASSERT_EQ(store(KEY, PLY, 42, 0, HASH_EXACT, WHITE), 1);
  EXPECT_EQ(H.probeHash(BLACK, KEY), nullptr);
  ASSERT_EQ(store(KEY, PLY, 43, 0, HASH_EXACT, BLACK), 1);
  EXPECT_EQ(H.probeHash(WHITE, KEY)->move, 42);
  EXPECT_EQ(H.probeHash(BLACK, KEY)->move, 43);
  EXPECT_EQ(H.probeHash(2, KEY)->move, 43);  // any side but 0 is Black
}

TEST_F(HashTableTest, InfiniteScoresAreReportedAndStoredLikeAnyOther) {
  struct Case { int16_t score; const char* output; };
  // Only scores of exactly plus or minus 32000 print the message. Every case is stored and found
  // with its score unchanged.
  const Case cases[] = {{32000, "infinite hash score!\n"}, {-32000, "infinite hash score!\n"}, {31999, ""},
                        {-29990, ""}};
  uint64_t key = KEY;
  for (const Case& c : cases) {
    // Each case uses its own key, so no case is refused because of the entry left by the one
    // before it.
    key += 1;
    testing::internal::CaptureStdout();
    int stored = store(key, PLY, 9, c.score);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.score;
    EXPECT_EQ(stored, 1) << c.score;
    ASSERT_NE(H.probeHash(WHITE, key), nullptr);
    EXPECT_EQ(H.probeHash(WHITE, key)->score, c.score);
  }
}

TEST_F(HashTableTest, AfterReleaseNothingIsFoundOrStored) {
  ASSERT_EQ(store(KEY, PLY, 42), 1);
  H.freeHash();
  EXPECT_EQ(H.Mask, 0);
  EXPECT_EQ(H.WhiteTable, nullptr);
  EXPECT_EQ(H.BlackTable, nullptr);
  EXPECT_EQ(H.probeHash(WHITE, KEY), nullptr);
  EXPECT_EQ(H.probeHash(BLACK, KEY), nullptr);
  EXPECT_EQ(store(KEY, PLY, 42), 0);
  // spoilTable and a second freeHash must also run on tables that are already released.
  H.spoilTable();
  H.freeHash();
}

#if defined(HAVE_ADDRESS_SPACE_LIMIT) && !defined(__SANITIZE_ADDRESS__)
// This is the size in bytes of one table at the largest slot count, used to set the memory limits
// below.
const uint64_t LARGEST_TABLE_BYTES = uint64_t(67108864) * sizeof(HASHENTRY);

TEST_F(HashTableTest, WhiteTableThatCannotBeAllocatedStopsTheProgram) {
  // The threadsafe style runs the death test in a freshly started process, so the address-space
  // limit does not reach this test process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        limitAddressSpace(LARGEST_TABLE_BYTES / 2);
        HASHSIZE = 21;
        H.initHash();
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "hashtable.cpp:71: void HashTable::initHash\\(\\): Assertion `this->WhiteTable!=__null' failed.");
}

TEST_F(HashTableTest, BlackTableThatCannotBeAllocatedStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        H.freeHash();
        limitAddressSpace(LARGEST_TABLE_BYTES * 3 / 2);
        HASHSIZE = 21;
        H.initHash();
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "hashtable.cpp:73: void HashTable::initHash\\(\\): Assertion `this->BlackTable!=__null' failed.");
}
#endif

}  // namespace
