#pragma once
// Table files with chosen values, written into a directory of their own, for the tests of
// the tablebase code and of its bridge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "search/Tablebase.h"

namespace tbtest {

inline uint64_t entriesOf(int men) {
  uint64_t entries = 1;
  for (int man = 0; man < men; man++) entries *= 64;
  return entries;
}

// The index of the men on these tablebase squares, in the table's order
// (White's king, White's men, Black's king, Black's men).
inline uint64_t indexOf(std::initializer_list<unsigned> squares) {
  uint64_t index = 0;
  for (unsigned square : squares) index = index * 64 + square;
  return index;
}

// A tablebase square from the board's square name: the board mirrored left to right.
inline unsigned tbSquare(const char* name) { return 63 - ((name[0] - 'a') + 8 * ('8' - name[1])); }

// The tablebase code's own cache block for the tests, as large as the engine's.
inline void* testCache() {
  static unsigned char block[TB_CACHE_SIZE];
  return block;
}

// A fresh directory for table files, removed at the end of the test.
class TableDirectory {
 public:
  TableDirectory() {
    static int serial = 0;
    path = std::filesystem::temp_directory_path() /
           ("brenvalor-tb-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(path);
    std::filesystem::create_directory(path);
  }
  ~TableDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TableDirectory(const TableDirectory&) = delete;
  TableDirectory& operator=(const TableDirectory&) = delete;

  std::string text() const { return path.string(); }
  std::string file(const std::string& name) const { return (path / name).string(); }

  // A table file of `men` men (at most four: the offsets stay within a long): every value
  // 0 (a draw) except the given ones. The file is written sparsely, so it costs little.
  void writeTable(const std::string& name, int men, const std::map<uint64_t, int>& values) const {
    writeFile(name, 2 * entriesOf(men), values);
  }

  // Any file of `bytes` bytes with values at the given indexes.
  void writeFile(const std::string& name, uint64_t bytes, const std::map<uint64_t, int>& values = {}) const {
    FILE* f = fopen(file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (const auto& [index, value] : values) {
      const unsigned char bytesOfValue[2] = {static_cast<unsigned char>(value & 255),
                                             static_cast<unsigned char>((value >> 8) & 255)};
      ASSERT_EQ(0, fseek(f, static_cast<long>(2 * index), SEEK_SET));
      ASSERT_EQ(2u, fwrite(bytesOfValue, 1, 2, f));
    }
    fclose(f);
    std::filesystem::resize_file(file(name), bytes);
  }

  std::filesystem::path path;
};

// Registers the tables of `directories` and gives them the test cache; returns the largest men.
inline int startTables(const std::string& directories) {
  const int men = IInitializeTb(directories.c_str());
  FTbSetCacheSize(testCache(), TB_CACHE_SIZE);
  return men;
}

}  // namespace tbtest
