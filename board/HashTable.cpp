#include "board/HashTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "board/Mersenne.h"
#include "frontend/Settings.h"

HashTable H;

namespace {

// Each step of HASHSIZE doubles a table; HASHSIZE 0 gives 32 entries, 21 gives 2^26.
const int SMALLEST_SIZE_EXPONENT = 5;
const int LARGEST_HASHSIZE = 21;
const int INFINITE_SCORE = 32000;

const size_t PAGE_BYTES = 4096;

#ifdef _WIN32
// Large pages need a privilege that a user seldom has: the tables take ordinary pages.
void adviseHugePages(void*, size_t) {}
#else
const size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Asks the kernel to back every huge page that lies wholly inside the block with a huge
// page: fewer page faults to take the table up, fewer TLB misses in the search. Where the
// kernel has none to give, the ordinary pages serve.
void adviseHugePages(void* block, size_t bytes) {
  const uintptr_t start = (uintptr_t(block) + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
  const uintptr_t end = (uintptr_t(block) + bytes) & ~(HUGE_PAGE_BYTES - 1);
  if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
#endif

// The system hands a large block over page by page, at the first write to each page; one
// write per page takes the whole table up now, at set-up, so that no search pays those page
// faults inside its clock. The table is zeroed already: the bytes written stay 0. The block
// need not start at a page boundary, so its last byte can lie one page beyond the last step.
void takeUpPages(HASHENTRY* table, size_t bytes) {
  volatile char* const block = reinterpret_cast<volatile char*>(table);
  for (size_t offset = 0; offset < bytes; offset += PAGE_BYTES) block[offset] = 0;
  block[bytes - 1] = 0;
}

// A table the program cannot get stops it: the failed check goes to standard error.
HASHENTRY* allocateTable(int size, const char* condition, int line) {
  const size_t bytes = size_t(size) * sizeof(HASHENTRY);
  HASHENTRY* table = static_cast<HASHENTRY*>(calloc(size_t(size), sizeof(HASHENTRY)));
  if (!table) {
    fprintf(stderr, "hashtable.cpp:%d: void HashTable::initHash(): Assertion `%s' failed.\n", line, condition);
    exit(EXIT_FAILURE);
  }
  adviseHugePages(table, bytes);
  takeUpPages(table, bytes);
  return table;
}

const uint16_t LAST_AGE = UINT16_MAX;

// Gives every entry the age 0, so that none keeps an age that the tables' count comes back to
// once it has gone round. Every page is in memory since the set-up, so writing each age costs
// no more than testing it first would.
void clearAges(HASHENTRY* table, int size) {
  if (!table) return;
  for (int slot = 0; slot < size; slot++) table[slot].age = 0;
}

}  // namespace

uint64_t HashTable::rand64() { return genrand_int64(); }

void HashTable::initHash() {
  // The keys are part of the opening book's format: always the same seed and the same draw order.
  init_mersenne();
  for (int piece = 0; piece < 13; piece++)
    for (int square = 0; square < 64; square++) PieceKeys[square][piece] = rand64();
  for (int square = 0; square < 64; square++) EnPassantKeys[square] = rand64();
  for (int rights = 0; rights < 16; rights++) CastleKeys[rights] = rand64();

  // Settings outside 0..21 are held to the nearest size the tables can take.
  freeHash();
  int hashSize = HASHSIZE < 0 ? 0 : HASHSIZE > LARGEST_HASHSIZE ? LARGEST_HASHSIZE : HASHSIZE;
  Size = 1 << (hashSize + SMALLEST_SIZE_EXPONENT);
  Mask = Size - 1;
  Age = 0;  // the zeroed entries are young
  WhiteTable = allocateTable(Size, "this->WhiteTable!=__null", 71);
  BlackTable = allocateTable(Size, "this->BlackTable!=__null", 73);
}

int HashTable::updateHash(uint64_t key, int side, int16_t score, int16_t move, int type, int depth) {
  if (score == INFINITE_SCORE || score == -INFINITE_SCORE) printf("infinite hash score!\n");

  HASHENTRY* entry = probeHash(side, key);
  if (entry) {
    // The same position: keep a known best move, and let only an equal or deeper search replace it.
    if (entry->move == 0) entry->move = move;
    if (depth < entry->depth) return 0;
    if (move != 0) entry->move = move;
  } else {
    // Another position or an empty slot: a deeper young entry stays, anything else is overwritten.
    HASHENTRY* table = side ? BlackTable : WhiteTable;
    if (!table) return 0;
    entry = &table[(uint32_t)key & (uint32_t)Mask];
    if (entry->depth > depth && !isOld(entry)) return 0;
    entry->move = move;
    entry->key = key;
  }
  entry->depth = int16_t(depth);
  entry->score = score;
  entry->flags = uint8_t(type << BOUND_SHIFT);
  entry->age = Age;
  return 1;
}

// Ageing moves the tables on by one age, which every entry then lacks. Only when the ages run
// out are the entries themselves visited: all get age 0 and the tables go on from 1, so that
// no entry ever comes back to the tables' age by the count going round.
void HashTable::spoilTable() {
  if (Age == LAST_AGE) {
    clearAges(WhiteTable, Size);
    clearAges(BlackTable, Size);
    Age = 0;
  }
  Age++;
}

void HashTable::freeHash() {
  free(WhiteTable);
  free(BlackTable);
  WhiteTable = nullptr;
  BlackTable = nullptr;
  Mask = 0;
}
