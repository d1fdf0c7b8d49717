#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/Settings.h"

namespace {

// Each test writes its own settings file, so that tests running side by side do not meet.
class SettingsFile : public ::testing::Test {
 protected:
  std::string path = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini";

  void TearDown() override { remove(path.c_str()); }

  void write(const std::string& content) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
  }

  std::string load() {
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    ::testing::internal::CaptureStdout();
    parseSettings(name.data());
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(SettingsFile, Missing) {
  HASHSIZE = 3;
  VAR_TB_DIR[0] = 'x';
  EXPECT_EQ("Could not find settingsfile " + path + "!\n", load());
  EXPECT_EQ(12, HASHSIZE);
  EXPECT_STREQ("", VAR_TB_DIR);
}

TEST_F(SettingsFile, Empty) {
  for (const char* content : {"", "\xEF\xBB\xBF"}) {  // a byte-order mark alone is empty too
    write(content);
    EXPECT_EQ("Loading settingsfile " + path + "!\nError loading settingsfile " + path + "!\n", load());
    EXPECT_EQ(12, HASHSIZE);
    EXPECT_STREQ("", VAR_TB_DIR);
  }
}

TEST_F(SettingsFile, OneLine) {
  write("/tb/one;/tb/two\n");
  EXPECT_EQ("Loading settingsfile " + path + "!\nError loading settingsfile " + path + "!\n", load());
  EXPECT_EQ(12, HASHSIZE);
  EXPECT_STREQ("/tb/one;/tb/two", VAR_TB_DIR);
}

TEST_F(SettingsFile, TwoLines) {
  write("/tb\n16\n");
  EXPECT_EQ("Loading settingsfile " + path + "!\nhashsize: 16\n", load());
  EXPECT_EQ(16, HASHSIZE);
  EXPECT_STREQ("/tb", VAR_TB_DIR);
}

// Line 2 is read as digits whatever its characters are, up to its newline or carriage
// return; line 1 ends at its first control character or byte from 0x80 up.
TEST_F(SettingsFile, ExactReading) {
  const struct {
    const char* content;
    const char* directories;
    int exponent;
  } cases[] = {
      {"\n\n", "", 0},
      {"tb\n1a\n", "tb", 59},
      {"tb\n16", "tb", 16},          // a last line without a newline
      {"tb\r\n10\n", "tb", 10},      // the carriage return ends line 1
      {"t\tb\n10\n", "t", 10},       // so does a tab
      {"t\xC3\xA9 b\n10\n", "t", 10},  // and a byte from 0x80 up
      {"a b\n-1\n", "a b", -29},     // '-' counts as 45 - 48
      {"\r\n12\r\n", "", 12},        // CR LF line ends: a carriage return ends line 2 too
      {"tb\r\n12\r", "tb", 12},
      {"tb\n1\r2\n", "tb", 1},
      {"tb\n1\t\n", "tb", -29},      // other control characters still count as digits
      {"\xEF\xBB\xBF/tb\n16\n", "/tb", 16},  // a UTF-8 byte-order mark at the start is passed over
      {"\xEF\xBB/tb\n16\n", "", 16},        // two bytes of it are no mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    write(c.content);
    load();
    EXPECT_STREQ(c.directories, VAR_TB_DIR);
    EXPECT_EQ(c.exponent, HASHSIZE);
  }
}

// Line 2 is the file's second line however long line 1 is; the directory list keeps the
// first SETTINGS_TEXT_SIZE - 1 characters of line 1.
TEST_F(SettingsFile, LongFirstLine) {
  const size_t kept = SETTINGS_TEXT_SIZE - 1;
  const struct {
    size_t length;
    const char* lineEnd;
  } cases[] = {{kept - 1, "\n"}, {kept, "\n"}, {kept + 1, "\n"}, {1200, "\n"}, {5000, "\n"}, {1200, "\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    write(std::string(c.length, 'd') + c.lineEnd + "16" + c.lineEnd + "7\n");
    EXPECT_EQ("Loading settingsfile " + path + "!\nhashsize: 16\n", load());
    EXPECT_EQ(std::string(std::min(c.length, kept), 'd'), VAR_TB_DIR);
  }
  write(std::string(5000, 'd'));  // a file of one long line without its newline
  EXPECT_EQ("Loading settingsfile " + path + "!\nError loading settingsfile " + path + "!\n", load());
  EXPECT_EQ(std::string(kept, 'd'), VAR_TB_DIR);
  EXPECT_EQ(12, HASHSIZE);
}

TEST_F(SettingsFile, LongSecondLineDoesNotOverflow) {
  write("tb\n" + std::string(5000, '9') + "\n");
  load();
  EXPECT_STREQ("tb", VAR_TB_DIR);
}

}  // namespace
