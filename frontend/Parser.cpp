#include "frontend/Parser.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstring>

#include "frontend/Engine.h"
#include "frontend/Platform.h"

Parser P;
char words[WORD_SLOTS][WORD_SIZE];

static bool isBlank(char c) { return c == ' '; }
static bool endsLine(char c) { return c == '\0' || c == '\n'; }

int Parser::countWords(const char* text) {
  int count = 0;
  bool inWord = false;
  for (const char* c = text; *c != '\0'; c++) {
    if (*c == '\n') continue;  // a newline neither begins nor ends a word
    if (isBlank(*c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      count++;
    }
  }
  return count;
}

void Parser::getWords(const char* text, int count) {
  memset(words, 0, sizeof words);
  const char* c = text;
  for (int slot = 0; slot < count && slot < WORD_SLOTS; slot++) {
    while (isBlank(*c)) c++;
    int length = 0;
    while (!endsLine(*c) && !isBlank(*c)) {
      if (length < WORD_SIZE - 1) words[slot][length++] = *c;
      c++;
    }
  }
}

void Parser::upperCase(char* text) {
  for (char* c = text; *c != '\0'; c++) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
}

// A number too large for an int reads as the largest int.
int Parser::str2int(const char* text) {
  long long value = 0;
  for (const char* c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return 0;
    value = 10 * value + (*c - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(value);
}

static int announceProtocol() {
  Xboard = 1;
  signal(SIGINT, SIG_IGN);
  printf("feature done=0 playother=1 colors=0 usermove=1 setboard=1\n");
  printf("feature myname=\"Brenvalor v%s\" ping=1\n", VERSION_TEXT);
  return Waiting;
}

int Parser::parseInput(const char* line) {
  const int count = countWords(line);
  if (count > WORD_SLOTS) return Waiting;
  getWords(line, count);
  char keyword[WORD_SIZE];
  strcpy(keyword, words[0]);
  upperCase(keyword);
  auto is = [&keyword](const char* name) { return strcmp(keyword, name) == 0; };

  if (is("QUIT")) return Quit;
  if (is("PING")) {
    printf("pong %s\n", words[1]);
    return Waiting;
  }
  if (is("HARD")) {
    Ponder = 1;
    return Waiting;
  }
  if (is("EASY")) {
    Ponder = 0;
    return Waiting;
  }
  if (is("XBOARD")) return announceProtocol();
  if (is("?")) {
    printf("Error '?' in main parse input!\n");
    return Waiting;
  }
  if (is("COMPUTER") || is("PROTOVER") || is("ACCEPTED") || is("RANDOM")) return Waiting;
  printf("Unknown Command: %s\n", line);
  return Waiting;
}
