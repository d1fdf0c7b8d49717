/*
 * Tests the command-line word splitter and number reader on the global parser P and its shared
 * words array. countWords counts the words before the first newline, and getWords copies them into
 * the WORD_SLOTS fixed slots of words. Because every getWords call overwrites that array, each
 * check reads words right after its own call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "frontend/Parser.h"

namespace {

struct WordCase {
  const char* text;
  int count;
  std::vector<std::string> words;
};

TEST(ParserWords, CountAndSplit) {
  const WordCase cases[] = {
      {"usermove e2e4\n", 2, {"usermove", "e2e4"}},
      {"  level   40 5  0 \n", 4, {"level", "40", "5", "0"}},
      {"\n", 0, {}},
      {"   \n", 0, {}},
      {"", 0, {}},
      {"ping", 1, {"ping"}},                       // no newline: the word ends at the end of the text
      {"quit\r\n", 1, {"quit\r"}},                 // a carriage return is a word character
      {"a\tb c\n", 2, {"a\tb", "c"}},              // so is a tab
      {"ab\ncd\n", 1, {"ab"}},                     // a newline inside does not split words
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.text);
    const int count = P.countWords(c.text);
    EXPECT_EQ(c.count, count);
    P.getWords(c.text, count);
    for (int slot = 0; slot < WORD_SLOTS; slot++) {
      // Slots past the expected words must read as empty, so getWords has to clear every slot and
      // not only the first count of them.
      const std::string expected = slot < static_cast<int>(c.words.size()) ? c.words[slot] : "";
      EXPECT_EQ(expected, words[slot]) << "slot " << slot;
    }
  }
}

TEST(ParserWords, EarlierWordsAreCleared) {
  // Filling all ten slots first makes any leftover show up if the next call failed to clear them.
  P.getWords("a b c d e f g h i j\n", 10);
  P.getWords("ping\n", 1);
  EXPECT_STREQ("ping", words[0]);
  for (int slot = 1; slot < WORD_SLOTS; slot++) EXPECT_STREQ("", words[slot]);
}

TEST(ParserWords, OnlyTenWordsAreStored) {
  const char* line = "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11\n";
  const int count = P.countWords(line);
  // The count is not capped at the slot count, but getWords stores only the first ten words, so
  // w10 and w11 are dropped.
  EXPECT_EQ(12, count);
  P.getWords(line, count);
  EXPECT_STREQ("w0", words[0]);
  EXPECT_STREQ("w9", words[9]);
}

TEST(ParserWords, LongWordIsCutToItsSlot) {
  const std::string text = std::string(3000, 'x') + " y\n";
  P.getWords(text.c_str(), P.countWords(text.c_str()));
  // A slot holds WORD_SIZE - 1 characters plus the terminator; the rest of the long word is
  // skipped, and y still lands in slot 1.
  EXPECT_EQ(std::string(WORD_SIZE - 1, 'x'), words[0]);
  EXPECT_STREQ("y", words[1]);
}

TEST(ParserWords, UpperCase) {
  char text[] = "usermove e7e8q 1-0 {x}";
  P.upperCase(text);
  EXPECT_STREQ("USERMOVE E7E8Q 1-0 {X}", text);
}

TEST(ParserWords, Str2int) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"6000", 6000}, {"0", 0}, {"", 0}, {"6000x", 0}, {"2:30", 0}, {"-5", 0}, {"+5", 0},
      {"007", 7}, {"2147483647", INT_MAX}, {"99999999999999999999", INT_MAX},
  };
  // Only plain digit strings convert; a sign, a colon or a trailing letter gives 0, and values
  // past INT_MAX come back as INT_MAX.
  for (const auto& c : cases) EXPECT_EQ(c.value, P.str2int(c.text)) << c.text;
}

}  // namespace
