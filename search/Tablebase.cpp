// Table files can pass 2 GB: ask for 64-bit file offsets from the runtime.
#define _FILE_OFFSET_BITS 64

#include "search/Tablebase.h"

#include <sys/types.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "frontend/Files.h"
#include "frontend/Platform.h"

namespace {

const int MAX_MEN = 6;
const int MAX_SIDE_MEN = MAX_MEN - 2;  // men besides the two kings
const int QUEEN_KIND = 4;
const int KIND_LIMIT = 5;              // a count of one kind is 0 to 4: base-5 digits
const int SIDE_CODES = 3125;           // 5^5
const int SIDE_COUNT = 126;            // sides of at most four men: 9! / (4! 5!)
const char KIND_LETTERS[TB_KINDS] = {'p', 'n', 'b', 'r', 'q'};
const char* const SIDE_SUFFIXES[2] = {".nbw", ".nbb"};
const int NAME_SIZE = 16;              // "kqqqqk" and the like with a suffix: at most 14 bytes
const int PATH_SIZE = 1100;            // any directory of the settings line fits with a name
const int MAX_TABLES = 512;            // there are 510 materials of 3 to 6 men
const int CACHE_KEY_OFFSET = TB_BLOCK_SIZE;
const int CACHE_BLOCK_OFFSET = TB_BLOCK_SIZE + 4;

// The men of one side besides the king: counts by kind, strength code and number of men.
// The code puts the queens in the highest digit, so a stronger side has a larger code.
struct SideMen {
  int count[TB_KINDS];
  int code;
  int men;
};

// Every side of at most four men, numbered; indexOfCode maps a code to its number.
struct SideTable {
  SideMen sides[SIDE_COUNT];
  int sideCount;
  short indexOfCode[SIDE_CODES];  // -1 for codes of more than four men
};

constexpr SideTable makeSideTable() {
  SideTable table{};
  for (int code = 0; code < SIDE_CODES; code++) {
    SideMen side{};
    side.code = code;
    int rest = code;
    for (int kind = 0; kind < TB_KINDS; kind++) {
      side.count[kind] = rest % KIND_LIMIT;
      side.men += side.count[kind];
      rest /= KIND_LIMIT;
    }
    table.indexOfCode[code] = -1;
    if (side.men > MAX_SIDE_MEN || table.sideCount == SIDE_COUNT) continue;
    table.indexOfCode[code] = static_cast<short>(table.sideCount);
    table.sides[table.sideCount++] = side;
  }
  return table;
}

// Codes with the pawns in the lowest digit and the queens in the highest.
constexpr SideTable Sides = makeSideTable();
static_assert(Sides.sideCount == SIDE_COUNT, "every side of at most four men has its number");

struct TableFile {
  char path[PATH_SIZE];  // empty: not registered
  FILE* file;            // open between FTbSetCacheSize and the next VTbCloseFiles
};

struct Table {
  SideMen colour[2];  // the table's White and Black
  int men;            // kings included; 0 for no table
  uint64_t entries;   // 64^men
  TableFile files[2];
};

Table Tables[MAX_TABLES + 1];  // numbered from 1
int TableCount;
short TableOfPair[SIDE_COUNT * SIDE_COUNT];  // by (stronger side, weaker side): table number or 0

unsigned char* Cache;
uint64_t CacheEntries;

// Code of the side whose counts start at `counts`, or -1 when no table can hold it.
int sideCode(const int* counts) {
  int code = 0;
  int men = 0;
  for (int kind = TB_KINDS - 1; kind >= 0; kind--) {
    if (counts[kind] < 0 || counts[kind] > MAX_SIDE_MEN) return -1;
    men += counts[kind];
    code = code * KIND_LIMIT + counts[kind];
  }
  return men <= MAX_SIDE_MEN ? code : -1;
}

// The pawns of `side` that stand beside `square` on its rank.
int pawnBeside(const Table& table, const unsigned* list, int side, unsigned square, unsigned flip) {
  for (int i = 0; i < table.colour[side].count[0]; i++) {
    const unsigned pawn = list[i] ^ flip;
    if (pawn / 8 == square / 8 && (pawn % 8 == square % 8 + 1 || pawn % 8 + 1 == square % 8)) return 1;
  }
  return 0;
}

// 1 when the en-passant square changes nothing: no pawn of the side to move can take.
int enPassantHarmless(const Table& table, const unsigned* const lists[2], unsigned enPassant, unsigned flip) {
  if (enPassant == TB_NO_EN_PASSANT) return 1;
  if (enPassant > 63) return 0;
  const unsigned square = enPassant ^ flip;
  if (square / 8 == 2) return !pawnBeside(table, lists[1], 1, square + 8, flip);  // White pushed
  if (square / 8 == 5) return !pawnBeside(table, lists[0], 0, square - 8, flip);  // Black pushed
  return 0;
}

uint64_t positionIndex(const Table& table, const unsigned* white, const unsigned* black, unsigned enPassant,
                       int invert) {
  if (table.men == 0) return TB_NOT_COVERED;
  const unsigned flip = invert ? 56 : 0;
  const unsigned* const lists[2] = {white, black};
  uint64_t index = 0;
  for (int side = 0; side < 2; side++) {
    const unsigned* list = lists[side];
    if (list[TB_KING_ENTRY] > 63) return TB_NOT_COVERED;
    index = index * 64 + (list[TB_KING_ENTRY] ^ flip);
    for (int kind = 0; kind < TB_KINDS; kind++) {
      for (int i = 0; i < table.colour[side].count[kind]; i++) {
        const unsigned square = list[TB_ENTRIES_PER_KIND * kind + i];
        if (square > 63) return TB_NOT_COVERED;
        index = index * 64 + (square ^ flip);
      }
    }
  }
  return enPassantHarmless(table, lists, enPassant, flip) ? index : TB_NOT_COVERED;
}

template <int T>
uint64_t indexOfTable(const unsigned* white, const unsigned* black, unsigned enPassant, int invert) {
  return positionIndex(Tables[T], white, black, enPassant, invert);
}

template <size_t... T>
constexpr std::array<TbIndexFunction, sizeof...(T)> makeIndexFunctions(std::index_sequence<T...>) {
  return {{&indexOfTable<T>...}};
}

// One index function per table number; number 0 (no table) covers nothing.
const std::array<TbIndexFunction, MAX_TABLES + 1> IndexFunctions =
    makeIndexFunctions(std::make_index_sequence<MAX_TABLES + 1>());

uint64_t entriesOf(int men) {
  uint64_t entries = 1;
  for (int man = 0; man < men; man++) entries *= 64;
  return entries;
}

void forgetTables() {
  for (Table& table : Tables) table = Table{};
  TableCount = 0;
  for (short& number : TableOfPair) number = 0;
}

int tableNumber(const SideMen& stronger, const SideMen& weaker) {
  short& number = TableOfPair[Sides.indexOfCode[stronger.code] * SIDE_COUNT + Sides.indexOfCode[weaker.code]];
  if (number == 0 && TableCount < MAX_TABLES) {
    number = static_cast<short>(++TableCount);
    Table& table = Tables[number];
    table.colour[0] = stronger;
    table.colour[1] = weaker;
    table.men = 2 + stronger.men + weaker.men;
    table.entries = entriesOf(table.men);
  }
  return number;
}

void writeName(const SideMen& stronger, const SideMen& weaker, int side, char* name) {
  const SideMen* colours[2] = {&stronger, &weaker};
  for (const SideMen* men : colours) {
    *name++ = 'k';
    for (int kind = TB_KINDS - 1; kind >= 0; kind--)
      for (int i = 0; i < men->count[kind]; i++) *name++ = KIND_LETTERS[kind];
  }
  strcpy(name, SIDE_SUFFIXES[side]);
}

// Opens a table file for reading; null when there is none. Only a regular file is a table:
// a directory, a FIFO or a device of the name is passed over like a missing file.
FILE* openTableFile(const char* path) { return openRegularFile(path, "rb"); }

void stopOn(const char* problem, const char* path) {
  printf("*** %s tablebase file %s\n", problem, path);
  fflush(stdout);
  exit(1);
}

// 1 when a sound file of `bytes` bytes is at path, 0 when there is no table file; a file of
// another size or one that cannot be read ends the program.
int checkFile(const char* path, uint64_t bytes) {
  FILE* file = openTableFile(path);
  if (file == nullptr) return 0;
  const int sized = fseeko(file, static_cast<off_t>(bytes - 1), SEEK_SET) == 0 && fgetc(file) != EOF &&
                    fgetc(file) == EOF;
  const int failed = ferror(file);
  fclose(file);
  if (failed) stopOn("Cannot read", path);
  if (!sized) stopOn("Damaged", path);
  return 1;
}

// Registers the files of every material found in one directory (`length` bytes at
// `directory`), unless an earlier directory gave that table and side already.
void searchDirectory(const char* directory, size_t length) {
  char path[PATH_SIZE];
  if (length + 1 + NAME_SIZE > static_cast<size_t>(PATH_SIZE)) return;  // no path of ours can name it
  memcpy(path, directory, length);
  path[length] = '/';
  char* name = path + length + 1;
  for (int s = 0; s < SIDE_COUNT; s++) {
    for (int w = 0; w < SIDE_COUNT; w++) {
      const SideMen& stronger = Sides.sides[s];
      const SideMen& weaker = Sides.sides[w];
      const int men = 2 + stronger.men + weaker.men;
      if (weaker.code > stronger.code || men < 3 || men > MAX_MEN) continue;
      if (stronger.count[QUEEN_KIND] == MAX_SIDE_MEN) continue;
      for (int side = 0; side < 2; side++) {
        const int known = TableOfPair[s * SIDE_COUNT + w];
        if (known && FRegisteredFun(known, side)) continue;
        writeName(stronger, weaker, side, name);
        if (!checkFile(path, 2 * entriesOf(men))) continue;
        const int number = tableNumber(stronger, weaker);
        if (number) strcpy(Tables[number].files[side].path, path);
      }
    }
  }
}

const int32_t EMPTY_ENTRY_KEY = 0;

// The key of a cache entry tells which table and side it holds, EMPTY_ENTRY_KEY for none.
void setEntryKey(unsigned char* entry, int32_t key) { memcpy(entry + CACHE_KEY_OFFSET, &key, sizeof key); }

unsigned char* cacheEntryFor(int table, int side, uint64_t block) {
  const int32_t key = 2 * table + side + 1;  // never EMPTY_ENTRY_KEY: tables count from 1
  const uint64_t mixed = (block * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(key) * 0xC2B2AE3D27D4EB4Full);
  unsigned char* entry = Cache + (mixed >> 17) % CacheEntries * TB_CACHE_ENTRY_SIZE;
  int32_t heldKey;
  uint64_t heldBlock;
  memcpy(&heldKey, entry + CACHE_KEY_OFFSET, sizeof heldKey);
  memcpy(&heldBlock, entry + CACHE_BLOCK_OFFSET, sizeof heldBlock);
  if (heldKey == key && heldBlock == block) return entry;

  setEntryKey(entry, EMPTY_ENTRY_KEY);
  const Table& t = Tables[table];
  const uint64_t start = block * TB_BLOCK_SIZE;
  const uint64_t rest = 2 * t.entries - start;
  const size_t length = rest < static_cast<uint64_t>(TB_BLOCK_SIZE) ? static_cast<size_t>(rest) : TB_BLOCK_SIZE;
  FILE* file = t.files[side].file;
  if (fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0 || fread(entry, 1, length, file) != length) {
    clearerr(file);
    return nullptr;
  }
  setEntryKey(entry, key);
  memcpy(entry + CACHE_BLOCK_OFFSET, &block, sizeof block);
  return entry;
}

}  // namespace

int IInitializeTb(const char* directories) {
  VTbCloseFiles();
  Cache = nullptr;  // the blocks cached were read for the tables forgotten now
  CacheEntries = 0;
  forgetTables();
  const char* start = directories ? directories : "";
  for (;;) {
    const size_t length = strcspn(start, TABLEBASE_PATH_SEPARATORS);
    if (length > 0) searchDirectory(start, length);
    if (start[length] == '\0') break;
    start += length + 1;
  }
  int largest = 0;
  for (int table = 1; table <= TableCount; table++)
    if (Tables[table].men > largest) largest = Tables[table].men;
  return largest;
}

int FTbSetCacheSize(void* block, unsigned long size) {
  VTbCloseFiles();
  Cache = static_cast<unsigned char*>(block);
  CacheEntries = Cache ? size / TB_CACHE_ENTRY_SIZE : 0;
  VTbClearCache();
  for (int table = 1; table <= TableCount; table++) {
    for (TableFile& tableFile : Tables[table].files) {
      if (tableFile.path[0] == '\0') continue;
      tableFile.file = openTableFile(tableFile.path);
      // Unbuffered: a block is read straight into its cache entry and nothing is allocated later.
      if (tableFile.file) setvbuf(tableFile.file, nullptr, _IONBF, 0);
    }
  }
  return CacheEntries > 0;
}

void VTbCloseFiles() {
  for (int table = 1; table <= TableCount; table++) {
    for (TableFile& tableFile : Tables[table].files) {
      if (tableFile.file) fclose(tableFile.file);
      tableFile.file = nullptr;
    }
  }
}

void VTbClearCache() {
  for (uint64_t entry = 0; entry < CacheEntries; entry++)
    setEntryKey(Cache + entry * TB_CACHE_ENTRY_SIZE, EMPTY_ENTRY_KEY);
}

int IDescFindFromCounters(const int* counters) {
  const int white = sideCode(counters);
  const int black = sideCode(counters + TB_KINDS);
  if (white < 0 || black < 0) return 0;
  const int whiteIndex = Sides.indexOfCode[white];
  const int blackIndex = Sides.indexOfCode[black];
  if (Sides.sides[whiteIndex].men + Sides.sides[blackIndex].men > MAX_SIDE_MEN) return 0;
  if (white >= black) return TableOfPair[whiteIndex * SIDE_COUNT + blackIndex];
  return -TableOfPair[blackIndex * SIDE_COUNT + whiteIndex];
}

int FRegisteredFun(int table, int side) {
  return table >= 1 && table <= TableCount && (side == 0 || side == 1) && Tables[table].files[side].path[0] != '\0';
}

TbIndexFunction PfnIndCalcFun(int table, int side) {
  return IndexFunctions[FRegisteredFun(table, side) ? table : 0];
}

int L_TbtProbeTable(int table, int side, uint64_t index) {
  if (!FRegisteredFun(table, side) || CacheEntries == 0) return TB_NO_VALUE;
  const Table& t = Tables[table];
  if (t.files[side].file == nullptr || index >= t.entries) return TB_NO_VALUE;
  const uint64_t offset = 2 * index;
  const unsigned char* entry = cacheEntryFor(table, side, offset / TB_BLOCK_SIZE);
  if (entry == nullptr) return TB_NO_VALUE;
  const size_t at = offset % TB_BLOCK_SIZE;
  const int value = static_cast<int16_t>(entry[at] | entry[at + 1] << 8);
  return value < -TB_MAX_VALUE ? TB_NO_VALUE : value;
}
