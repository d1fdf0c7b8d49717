/*
 * Checks the figures that differ between the two builds, using the version text to decide which
 * set of expectations applies.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "frontend/Platform.h"

// The two builds differ in a few visible figures; each build checks its own.
namespace {

// A VERSION_TEXT of "1.13" selects the Windows expectations, and any other text selects the Linux
// ones.
bool windowsBuild() { return strcmp(VERSION_TEXT, "1.13") == 0; }

TEST(Platform, VersionTextNamesTheBuild) {
  EXPECT_TRUE(strcmp(VERSION_TEXT, "1.13b") == 0 || windowsBuild()) << VERSION_TEXT;
}

TEST(Platform, BookChoiceDrawsFromTheRuntimeRange) {
  EXPECT_EQ(windowsBuild() ? 32767 : 2147483647, RAND_MAX);
}

TEST(Platform, NodeRateTruncatesTowardZero) {
  struct RateCase {
    int nodes;
    int milliseconds;
    int linuxRate;
    int windowsRate;  // the time scaled in single precision
  };
  // The Linux rates equal nodes * 1000 / (milliseconds + 1), truncated: 500000 nodes in 2999 ms
  // gives 166666, and 7 nodes in 0 ms gives 7000, where the Windows build gives 6999.
  const RateCase cases[] = {
      {0, 0, 0, 0},
      {500000, 2999, 166666, 166666},
      {99999, 4999, 19999, 19999},
      {7, 0, 7000, 6999},
      {1000, 0, 1000000, 999999},
      {123456789, 999, 123456789, 123456792},
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(windowsBuild() ? c.windowsRate : c.linuxRate, nodeRate(c.nodes, c.milliseconds))
        << c.nodes << " nodes in " << c.milliseconds << " ms";
  }
}

TEST(Platform, TextBookConverterOnlyInTheLinuxBuild) {
  EXPECT_EQ(windowsBuild() ? 0 : 1, BRENVALOR_TEXT_BOOK_CONVERTER);
}

TEST(Platform, TablebaseDirectorySeparators) {
  EXPECT_STREQ(windowsBuild() ? ",;" : ",;:", TABLEBASE_PATH_SEPARATORS);
}

}  // namespace
