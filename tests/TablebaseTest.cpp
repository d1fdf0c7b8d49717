// The tablebase code: finding and naming the table files, the material lookup, the index
// functions, the probe through the cache and the start-up's handling of damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/Platform.h"
#include "search/Tablebase.h"
#include "tests/TablebaseTestSupport.h"

namespace {

using tbtest::entriesOf;
using tbtest::indexOf;
using tbtest::startTables;
using tbtest::TableDirectory;

// Counters: White's pawns, knights, bishops, rooks, queens, then Black's.
struct Counters {
  // Every Counters value below fills all ten slots in that order. Kings are not counted: only
  // pawns to queens have slots.
  int values[TB_COUNTERS];
};
// Each pair such as KRKP and KPKR is the same material with the colours exchanged, so both are
// expected to find one table, with opposite signs.
const Counters KQK = {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
const Counters KKQ = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
const Counters KRK = {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}};
const Counters KRKP = {{0, 0, 0, 1, 0, 1, 0, 0, 0, 0}};
const Counters KPKR = {{1, 0, 0, 0, 0, 0, 0, 0, 1, 0}};
const Counters KPKP = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}};

// Gives the table number for the material. It is positive when White holds the side named first in
// the file name, the negated number when the colours are exchanged, and 0 when no file for that
// material was found.
int tableOf(const Counters& counters) { return IDescFindFromCounters(counters.values); }

// Square lists with the kings and the given men at their entries.
struct Lists {
  // Entries that lists() does not set stay 0, which is also the number of a square.
  unsigned white[TB_LIST_SIZE] = {};
  unsigned black[TB_LIST_SIZE] = {};
};

// Each pair in whiteMen and blackMen is (entry, square), so one call places any number of men for
// either side.
Lists lists(unsigned whiteKing, std::vector<std::pair<int, unsigned>> whiteMen, unsigned blackKing,
            std::vector<std::pair<int, unsigned>> blackMen) {
  Lists l;
  l.white[TB_KING_ENTRY] = whiteKing;
  l.black[TB_KING_ENTRY] = blackKing;
  for (auto [entry, square] : whiteMen) l.white[entry] = square;
  for (auto [entry, square] : blackMen) l.black[entry] = square;
  return l;
}

// A second man of one kind goes at the next entry, as the two knights of knnk do at KNIGHT_ENTRY
// and KNIGHT_ENTRY + 1.
const int PAWN_ENTRY = 0;
const int KNIGHT_ENTRY = 3;
const int ROOK_ENTRY = 9;
const int QUEEN_ENTRY = 12;

// IInitializeTb returns the largest count of men among the tables it finds: 4 here, with a
// three-man and a four-man table. A name ending in ".nbw" registers side 0, White to move, and
// ".nbb" registers side 1.
TEST(TablebaseFiles, TablesAreFoundByMaterialAndSideToMove) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {});
  dir.writeTable("krkp.nbb", 4, {});
  EXPECT_EQ(4, IInitializeTb(dir.text().c_str()));

  const int kqk = tableOf(KQK);
  EXPECT_GT(kqk, 0);
  EXPECT_EQ(-kqk, tableOf(KKQ));  // the queen Black's: the same table, colours exchanged
  EXPECT_TRUE(FRegisteredFun(kqk, 0));
  EXPECT_FALSE(FRegisteredFun(kqk, 1));

  const int krkp = tableOf(KRKP);
  EXPECT_GT(krkp, 0);
  EXPECT_NE(kqk, krkp);
  EXPECT_EQ(-krkp, tableOf(KPKR));
  EXPECT_FALSE(FRegisteredFun(krkp, 0));
  EXPECT_TRUE(FRegisteredFun(krkp, 1));

  EXPECT_EQ(0, tableOf(KRK));  // no file
  // Zero, a negative number and numbers no table was given are not registered. Only sides 0 and 1
  // exist.
  for (int table : {0, -1, 3, 1000}) EXPECT_FALSE(FRegisteredFun(table, 0)) << table;
  EXPECT_FALSE(FRegisteredFun(kqk, 2));
  EXPECT_FALSE(FRegisteredFun(kqk, -1));
}

// The stronger side is the one with the more valuable piece: queen over rook over bishop over
// knight over pawn. With equal pieces, the side with more men comes first, as in kppkp.
TEST(TablebaseFiles, NamesPutTheStrongerSideFirst) {
  struct Case {
    const char* name;
    int men;
    Counters asNamed;      // the named side White
    Counters exchanged;    // the named side Black
  };
  const Case cases[] = {
      {"kqkr", 4, {{0, 0, 0, 0, 1, 0, 0, 0, 1, 0}}, {{0, 0, 0, 1, 0, 0, 0, 0, 0, 1}}},
      {"krkp", 4, {{0, 0, 0, 1, 0, 1, 0, 0, 0, 0}}, {{1, 0, 0, 0, 0, 0, 0, 0, 1, 0}}},
      {"knkp", 4, {{0, 1, 0, 0, 0, 1, 0, 0, 0, 0}}, {{1, 0, 0, 0, 0, 0, 1, 0, 0, 0}}},
      {"kbkn", 4, {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}, {{0, 1, 0, 0, 0, 0, 0, 1, 0, 0}}},
      {"kbnk", 4, {{0, 1, 1, 0, 0, 0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0, 0, 1, 1, 0, 0}}},
      {"kppkp", 5, {{2, 0, 0, 0, 0, 1, 0, 0, 0, 0}}, {{1, 0, 0, 0, 0, 2, 0, 0, 0, 0}}},
  };
  TableDirectory dir;
  // Two bytes per position make exactly the size of a sound table. Any other size ends the program
  // at start-up, as the death tests show.
  for (const Case& c : cases) dir.writeFile(std::string(c.name) + ".nbb", 2 * entriesOf(c.men));
  IInitializeTb(dir.text().c_str());
  for (const Case& c : cases) {
    const int table = tableOf(c.asNamed);
    EXPECT_GT(table, 0) << c.name;
    EXPECT_EQ(-table, tableOf(c.exchanged)) << c.name;
    EXPECT_TRUE(FRegisteredFun(table, 1)) << c.name;
  }
}

TEST(TablebaseFiles, EqualMaterialKeepsTheColours) {
  TableDirectory dir;
  dir.writeTable("kpkp.nbw", 4, {});
  EXPECT_EQ(4, IInitializeTb(dir.text().c_str()));
  EXPECT_GT(tableOf(KPKP), 0);
}

TEST(TablebaseFiles, FilesNamedAgainstTheRuleAreNotTables) {
  TableDirectory dir;
  dir.writeTable("krkq.nbw", 4, {});   // the weaker side first
  dir.writeTable("kkq.nbw", 3, {});
  dir.writeTable("kqk.nbw.emd", 3, {});  // the compressed form is not read
  // Were these tables, their sizes would make them damaged and end the program.
  dir.writeFile("kk.nbw", 100);
  dir.writeFile("kqqqqk.nbw", 100);  // a side of four queens has no table
  // None of the five names counts as a table, so no file is sized and the count is 0.
  EXPECT_EQ(0, IInitializeTb(dir.text().c_str()));
  const Counters fourQueens = {{0, 0, 0, 0, 4, 0, 0, 0, 0, 0}};
  EXPECT_EQ(0, tableOf(fourQueens));
}

TEST(TablebaseFiles, NothingFound) {
  TableDirectory dir;
  EXPECT_EQ(0, IInitializeTb(dir.text().c_str()));
  // A directory that does not exist, an empty list and a null pointer all give 0 without ending
  // the program.
  EXPECT_EQ(0, IInitializeTb((dir.text() + "/missing").c_str()));
  EXPECT_EQ(0, IInitializeTb(""));
  EXPECT_EQ(0, IInitializeTb(nullptr));
}

TEST(TablebaseFiles, EverySeparatorOfThePlatformSplitsTheList) {
  TableDirectory first, second;
  first.writeTable("kqk.nbw", 3, {});
  second.writeTable("krkp.nbb", 4, {});
  // Each separator character is tried in turn. The list starts and ends with it, doubles it and
  // names a missing directory, so empty and missing entries are passed over.
  for (const char* separator = TABLEBASE_PATH_SEPARATORS; *separator; separator++) {
    const std::string s(1, *separator);
    const std::string list = s + "no-such-directory" + s + first.text() + s + s + second.text() + s;
    EXPECT_EQ(4, IInitializeTb(list.c_str())) << list;
    EXPECT_TRUE(FRegisteredFun(tableOf(KQK), 0)) << list;
    EXPECT_TRUE(FRegisteredFun(tableOf(KRKP), 1)) << list;
  }
}

TEST(TablebaseFiles, TheFirstDirectoryWithAFileGivesIt) {
  TableDirectory first, second;
  // indexOf lists squares in the table's order: White's king on 3, the queen on 4, then Black's
  // king on 59.
  const uint64_t index = indexOf({3, 4, 59});
  first.writeTable("kqk.nbw", 3, {{index, 5}});
  second.writeTable("kqk.nbw", 3, {{index, 7}});
  second.writeTable("kqk.nbb", 3, {{index, 9}});
  startTables(first.text() + "," + second.text());
  const int kqk = tableOf(KQK);
  // The lookup is per file, not per directory. kqk.nbw comes from the first directory, while
  // kqk.nbb, which only the second directory has, still comes from the second.
  EXPECT_EQ(5, L_TbtProbeTable(kqk, 0, index));
  EXPECT_EQ(9, L_TbtProbeTable(kqk, 1, index));
}

TEST(TablebaseFiles, StartingAgainForgetsTheTablesFoundBefore) {
  TableDirectory first, second;
  first.writeTable("kqk.nbw", 3, {});
  second.writeTable("krkp.nbw", 4, {});
  EXPECT_EQ(3, IInitializeTb(first.text().c_str()));
  // A new start-up replaces what the earlier one registered instead of adding to it, so KQK now
  // finds no table.
  EXPECT_EQ(4, IInitializeTb(second.text().c_str()));
  EXPECT_EQ(0, tableOf(KQK));
  EXPECT_GT(tableOf(KRKP), 0);
}

TEST(TablebaseFiles, LongListsAndLongNamesAreHarmless) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {});
  const std::string longName(5000, 'x');
  EXPECT_EQ(3, IInitializeTb((longName + "," + dir.text() + "," + longName).c_str()));
  // Twenty thousand commas are that many empty entries before the one real directory.
  EXPECT_EQ(3, IInitializeTb((std::string(20000, ',') + dir.text()).c_str()));
  // A directory that only just leaves room for a table name, and one a byte longer.
  EXPECT_EQ(0, IInitializeTb(std::string(1083, 'y').c_str()));
  EXPECT_EQ(0, IInitializeTb(std::string(1084, 'y').c_str()));
  EXPECT_EQ(0, IInitializeTb(std::string(100000, 'z').c_str()));
}

// The sound size is two bytes for each of entriesOf(3) positions. Every other size here exits with
// code 1, including an empty file and the size of a four-man table. EXPECT_EXIT runs each start-up
// in a child process.
TEST(TablebaseFilesDeathTest, ADamagedFileEndsTheProgram) {
  const uint64_t sound = 2 * entriesOf(3);
  for (uint64_t bytes : {uint64_t{0}, uint64_t{1}, sound - 2, sound - 1, sound + 1, sound + 2, 2 * entriesOf(4)}) {
    TableDirectory dir;
    dir.writeFile("kqk.nbb", bytes);
    EXPECT_EXIT(IInitializeTb(dir.text().c_str()), testing::ExitedWithCode(1), "") << bytes;
  }
}

TEST(TablebaseFilesDeathTest, ADamagedFileInALaterDirectoryEndsTheProgramToo) {
  TableDirectory first, second;
  first.writeTable("kqk.nbw", 3, {});
  second.writeFile("krk.nbw", 100);
  // The first directory's table is sound, yet the damaged file behind ';' still ends the start-up.
  EXPECT_EXIT(IInitializeTb((first.text() + ";" + second.text()).c_str()), testing::ExitedWithCode(1), "");
}

// A directory, a FIFO or a device with a table's name is no table: it is passed over like a
// missing file, without waiting for a FIFO's writer and without ending the program.
TEST(TablebaseFiles, NamesThatAreNoRegularFilesArePassedOver) {
  TableDirectory dir;
  dir.writeTable("krkp.nbw", 4, {{7, 55}});
  // kqk.nbw is made a directory.
  std::filesystem::create_directory(dir.file("kqk.nbw"));
#ifndef _WIN32
  ASSERT_EQ(0, mkfifo(dir.file("kqk.nbb").c_str(), 0600));
  // On other platforms only the directory case is built, so krk stays missing there as well.
  std::filesystem::create_symlink("/dev/zero", dir.file("krk.nbw"));
  std::filesystem::create_symlink("/dev/null", dir.file("krk.nbb"));
#endif
  // startTables returns IInitializeTb's count and also gives a cache, since probes work afterwards
  // without a call to FTbSetCacheSize.
  EXPECT_EQ(4, startTables(dir.text()));
  EXPECT_EQ(0, tableOf(KQK));
  EXPECT_EQ(0, tableOf(KRK));
  EXPECT_EQ(55, L_TbtProbeTable(tableOf(KRKP), 0, 7));
}

#ifndef _WIN32
// A table file that has become a FIFO by the time the cache is given is not opened.
TEST(TablebaseFiles, ATableReplacedByAFifoIsNotOpened) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {{1, 77}});
  // The file is a regular file at start-up and is registered. The FIFO replaces it only
  // afterwards.
  EXPECT_EQ(3, IInitializeTb(dir.text().c_str()));
  std::filesystem::remove(dir.file("kqk.nbw"));
  ASSERT_EQ(0, mkfifo(dir.file("kqk.nbw").c_str(), 0600));
  // Giving the cache still succeeds; only the probe of the replaced table finds no value.
  EXPECT_EQ(1, FTbSetCacheSize(tbtest::testCache(), TB_CACHE_SIZE));
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(tableOf(KQK), 0, 1));
}
#endif

TEST(TablebaseFiles, AFileHiddenByAnEarlierDirectoryIsNotOpened) {
  TableDirectory first, second;
  first.writeTable("kqk.nbw", 3, {});
  second.writeFile("kqk.nbw", 100);  // damaged, but the first directory's file stands
  // The count is 3 and the program keeps running, so the damaged second copy was never sized.
  EXPECT_EQ(3, IInitializeTb((first.text() + "," + second.text()).c_str()));
}

TEST(TablebaseIndex, SquaresOfTheMenInTheTablesOrder) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {});
  dir.writeTable("krkp.nbw", 4, {});
  dir.writeTable("knnk.nbw", 4, {});
  IInitializeTb(dir.text().c_str());

  const Lists kqk = lists(3, {{QUEEN_ENTRY, 4}}, 59, {});
  const TbIndexFunction kqkIndex = PfnIndCalcFun(tableOf(KQK), 0);
  // The last argument inverts the board: every square is mirrored with ^ 56, for example 3 to 59,
  // and indexed in the same order.
  EXPECT_EQ(indexOf({3, 4, 59}), kqkIndex(kqk.white, kqk.black, TB_NO_EN_PASSANT, 0));
  EXPECT_EQ(indexOf({3 ^ 56, 4 ^ 56, 59 ^ 56}), kqkIndex(kqk.white, kqk.black, TB_NO_EN_PASSANT, 1));

  const Lists krkp = lists(10, {{ROOK_ENTRY, 20}}, 30, {{PAWN_ENTRY, 40}});
  // The order is White's king, White's men, Black's king, Black's men.
  EXPECT_EQ(indexOf({10, 20, 30, 40}),
            PfnIndCalcFun(tableOf(KRKP), 0)(krkp.white, krkp.black, TB_NO_EN_PASSANT, 0));

  const Counters knnk = {{0, 2, 0, 0, 0, 0, 0, 0, 0, 0}};
  const Lists knights = lists(0, {{KNIGHT_ENTRY, 62}, {KNIGHT_ENTRY + 1, 61}}, 63, {});
  // The knights keep their entry order, 62 then 61, and are not sorted.
  EXPECT_EQ(indexOf({0, 62, 61, 63}),
            PfnIndCalcFun(tableOf(knnk), 0)(knights.white, knights.black, TB_NO_EN_PASSANT, 0));
}

TEST(TablebaseIndex, SquaresOffTheBoardAndUnknownTablesAreNotCovered) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {});
  IInitializeTb(dir.text().c_str());
  const int kqk = tableOf(KQK);
  const TbIndexFunction index = PfnIndCalcFun(kqk, 0);
  // Squares 64, 200 and 0xFFFFFFFF are off the board. Each gives TB_NOT_COVERED, with and without
  // inversion.
  for (const Lists& l : {lists(64, {{QUEEN_ENTRY, 4}}, 59, {}), lists(3, {{QUEEN_ENTRY, 200}}, 59, {}),
                         lists(3, {{QUEEN_ENTRY, 4}}, 0xFFFFFFFFu, {})}) {
    EXPECT_EQ(TB_NOT_COVERED, index(l.white, l.black, TB_NO_EN_PASSANT, 0));
    EXPECT_EQ(TB_NOT_COVERED, index(l.white, l.black, TB_NO_EN_PASSANT, 1));
  }
  const Lists sound = lists(3, {{QUEEN_ENTRY, 4}}, 59, {});
  // kqk has no ".nbb" file, so side 1 is not covered, and neither are unknown table numbers or
  // side 7.
  for (auto [table, side] : {std::pair{kqk, 1}, {0, 0}, {-kqk, 0}, {kqk + 1, 0}, {kqk, 7}})
    EXPECT_EQ(TB_NOT_COVERED, PfnIndCalcFun(table, side)(sound.white, sound.black, TB_NO_EN_PASSANT, 0));
}

TEST(TablebaseIndex, AnEnPassantSquareThatAPawnCanUseIsNotCovered) {
  TableDirectory dir;
  dir.writeTable("kpkp.nbb", 4, {});
  dir.writeTable("kpkp.nbw", 4, {});
  IInitializeTb(dir.text().c_str());
  // Side 1: the index for Black to move.
  const TbIndexFunction index = PfnIndCalcFun(tableOf(KPKP), 1);
  // White has just played e2e4 (e4 is 27, e3 is 19); Black's pawn stands on d4 (28) or a4 (31).
  const Lists besides = lists(3, {{PAWN_ENTRY, 27}}, 59, {{PAWN_ENTRY, 28}});
  const Lists apart = lists(3, {{PAWN_ENTRY, 27}}, 59, {{PAWN_ENTRY, 31}});
  // Black's pawn on 28 can take en passant on 19, so the position is not covered. The same men
  // without an en-passant square index normally, and with the pawn on 31 the square is ignored.
  EXPECT_EQ(TB_NOT_COVERED, index(besides.white, besides.black, 19, 0));
  EXPECT_EQ(indexOf({3, 27, 59, 28}), index(besides.white, besides.black, TB_NO_EN_PASSANT, 0));
  EXPECT_EQ(indexOf({3, 27, 59, 31}), index(apart.white, apart.black, 19, 0));
  // Black has just played d7d5 (d5 is 36, d6 is 44); White's pawn on e5 (35) can take.
  const Lists whiteTakes = lists(3, {{PAWN_ENTRY, 35}}, 59, {{PAWN_ENTRY, 36}});
  // The same rule for White to move: the pawn on 35 can take on 44.
  EXPECT_EQ(TB_NOT_COVERED, PfnIndCalcFun(tableOf(KPKP), 0)(whiteTakes.white, whiteTakes.black, 44, 0));
  // Pawns on the h- and a-files are not beside each other.
  const Lists edges = lists(3, {{PAWN_ENTRY, 24}}, 59, {{PAWN_ENTRY, 31}});
  // 24 and 31 lie on one rank but at its two ends, so the square 16 behind the pawn on 24 is
  // ignored.
  EXPECT_EQ(indexOf({3, 24, 59, 31}), index(edges.white, edges.black, 16, 0));
  // The inversion mirrors the en-passant square with the men.
  const Lists mirrored = lists(3 ^ 56, {{PAWN_ENTRY, 27 ^ 56}}, 59 ^ 56, {{PAWN_ENTRY, 28 ^ 56}});
  EXPECT_EQ(TB_NOT_COVERED, index(mirrored.white, mirrored.black, 19 ^ 56, 1));
  EXPECT_EQ(indexOf({3, 27, 59, 28}), index(mirrored.white, mirrored.black, TB_NO_EN_PASSANT, 1));
  // Squares on no rank of a double push, or off the board, are not covered.
  for (unsigned ep : {27u, 0u, 63u, 64u, 126u, 128u, 0xFFFFFFFFu})
    EXPECT_EQ(TB_NOT_COVERED, index(apart.white, apart.black, ep, 0)) << ep;
}

TEST(TablebaseIndex, MaterialBeyondTheTablesFindsNothing) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {});
  IInitializeTb(dir.text().c_str());
  // Negative counts, more men than any table holds, a count of 1 << 30 and no men at all each find
  // no table.
  const Counters cases[] = {
      {{-1, 0, 0, 0, 1, 0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 1, 0, 0, 0, 0, -1}},     {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 3, 0, 0, 0, 0, 2}},  {{8, 2, 2, 2, 1, 8, 2, 2, 2, 1}},       {{0, 0, 0, 0, 1 << 30, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Counters& c : cases) EXPECT_EQ(0, tableOf(c));
}

TEST(TablebaseProbe, ValuesComeFromTheFile) {
  TableDirectory dir;
  const uint64_t last = entriesOf(3) - 1;
  dir.writeTable("kqk.nbw", 3,
                 {{1, 32766}, {2, -32766}, {3, 1}, {4, -1}, {5, 32767}, {6, -32767}, {7, -32768}, {last, 123}});
  startTables(dir.text());
  const int kqk = tableOf(KQK);
  // 32767, -32767 and -32768 read as TB_NO_VALUE, while ±32766 come back as stored. Positions that
  // were not written read 0. Indexes past the last entry and TB_NOT_COVERED give no value.
  const std::pair<uint64_t, int> cases[] = {{0, 0},           {1, 32766},       {2, -32766},      {3, 1},
                                            {4, -1},          {5, TB_NO_VALUE}, {6, TB_NO_VALUE}, {7, TB_NO_VALUE},
                                            {8, 0},           {last, 123},      {last + 1, TB_NO_VALUE},
                                            {TB_NOT_COVERED, TB_NO_VALUE}};
  for (auto [index, value] : cases) EXPECT_EQ(value, L_TbtProbeTable(kqk, 0, index)) << index;
  // Probing a side or table that is not registered gives no value as well.
  for (auto [table, side] : {std::pair{kqk, 1}, {0, 0}, {-kqk, 0}, {kqk + 1, 0}, {kqk, -1}, {kqk, 2}})
    EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(table, side, 1)) << table << " " << side;
}

TEST(TablebaseProbe, WithoutACacheThereIsNoValue) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {{1, 77}});
  IInitializeTb(dir.text().c_str());
  const int kqk = tableOf(KQK);
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(kqk, 0, 1));  // registered, but no cache given yet
  // A cache smaller than one entry, or a null cache, is refused with 0 and leaves probes without
  // values.
  EXPECT_EQ(0, FTbSetCacheSize(tbtest::testCache(), TB_CACHE_ENTRY_SIZE - 1));
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(kqk, 0, 1));
  EXPECT_EQ(0, FTbSetCacheSize(nullptr, TB_CACHE_SIZE));
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(kqk, 0, 1));
  EXPECT_EQ(1, FTbSetCacheSize(tbtest::testCache(), TB_CACHE_ENTRY_SIZE));  // one entry is enough
  EXPECT_EQ(77, L_TbtProbeTable(kqk, 0, 1));
  // With room for one entry, probing the last index brings in another block. The next probe of
  // index 1 must then read its block from the file again.
  EXPECT_EQ(0, L_TbtProbeTable(kqk, 0, entriesOf(3) - 1));
  EXPECT_EQ(77, L_TbtProbeTable(kqk, 0, 1));
  EXPECT_EQ(1, FTbSetCacheSize(tbtest::testCache(), TB_CACHE_SIZE));
  EXPECT_EQ(77, L_TbtProbeTable(kqk, 0, 1));
}

// Overwrites one value of a table file in place.
void patchValue(const std::string& path, uint64_t index, int value) {
  FILE* f = fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // The value is written low byte first, two bytes at offset 2 * index: for index 100, value 22
  // goes to bytes 200 and 201 as 22 and 0.
  const unsigned char bytes[2] = {static_cast<unsigned char>(value & 255), static_cast<unsigned char>(value >> 8)};
  ASSERT_EQ(0, fseek(f, static_cast<long>(2 * index), SEEK_SET));
  ASSERT_EQ(2u, fwrite(bytes, 1, 2, f));
  fclose(f);
}

TEST(TablebaseProbe, ProbesGoThroughTheCacheUntilItIsCleared) {
  TableDirectory dir;
  dir.writeTable("kqk.nbw", 3, {{100, 11}});
  startTables(dir.text());
  const int kqk = tableOf(KQK);
  EXPECT_EQ(11, L_TbtProbeTable(kqk, 0, 100));
  patchValue(dir.file("kqk.nbw"), 100, 22);
  EXPECT_EQ(11, L_TbtProbeTable(kqk, 0, 100));  // the block is in the cache
  // Clearing the cache makes the next probe read the patched file.
  VTbClearCache();
  EXPECT_EQ(22, L_TbtProbeTable(kqk, 0, 100));
  // Once the files are closed, even a probe of a block read before gives no value.
  VTbCloseFiles();
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(kqk, 0, 100));
}

TEST(TablebaseProbe, ManyBlocksShareTheCacheEntries) {
  TableDirectory dir;
  // Two bytes per value, so one block holds TB_BLOCK_SIZE / 2 values.
  const uint64_t valuesPerBlock = TB_BLOCK_SIZE / 2;
  std::map<uint64_t, int> values;
  // Each block gets one value at offset block % 100. For block 150 that is 150 * valuesPerBlock +
  // 50, holding 151. The stored value is block + 1, so none is 0 and a value read from the wrong
  // block shows.
  for (int block = 0; block < 3000; block++) values[block * valuesPerBlock + block % 100] = block + 1;
  dir.writeTable("krkp.nbw", 4, values);
  startTables(dir.text());
  const int krkp = tableOf(KRKP);
  for (int pass = 0; pass < 2; pass++) {
    for (const auto& [index, value] : values) ASSERT_EQ(value, L_TbtProbeTable(krkp, 0, index)) << index;
    // Offset 100 is never written, because block % 100 stays below 100, so it reads 0. The second
    // pass repeats both loops after the first has filled the cache.
    for (int block = 2999; block >= 0; block -= 7) ASSERT_EQ(0, L_TbtProbeTable(krkp, 0, block * valuesPerBlock + 100));
  }
}

TEST(TablebaseProbe, AFileCutShortAfterStartUpGivesNoValueBeyondItsEnd) {
  TableDirectory dir;
  const uint64_t half = entriesOf(3) / 2;
  dir.writeTable("kqk.nbw", 3, {{10, 33}, {half + 10, 44}});
  startTables(dir.text());
  // Only the first half of the entries is left in the file.
  std::filesystem::resize_file(dir.file("kqk.nbw"), 2 * half);
  const int kqk = tableOf(KQK);
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(kqk, 0, half + 10));
  EXPECT_EQ(33, L_TbtProbeTable(kqk, 0, 10));
  // A second probe past the end still gives no value, after a probe inside the file has succeeded.
  EXPECT_EQ(TB_NO_VALUE, L_TbtProbeTable(kqk, 0, half + 10));
}

}  // namespace
