#include "frontend/Settings.h"

#include <cstdio>

#include "frontend/Files.h"

char VAR_TB_DIR[SETTINGS_TEXT_SIZE];
int HASHSIZE;

// Line 1 ends at its first control character; bytes from 0x80 up end it too.
static void takeDirectoryList(const char* line) {
  int length = 0;
  while (static_cast<signed char>(line[length]) >= ' ') {
    VAR_TB_DIR[length] = line[length];
    length++;
  }
  VAR_TB_DIR[length] = '\0';
}

// Line 2 is read as decimal digits without checking that they are digits, up to its
// end or a carriage return, so that a file with CR LF line ends reads as one with LF ends.
// The arithmetic wraps instead of overflowing on a long line.
static int readExponent(const char* line) {
  unsigned value = 0;
  for (const char* c = line; *c != '\0' && *c != '\r'; c++)
    value = 10u * value + static_cast<unsigned>(*c - '0');
  return static_cast<int>(value);
}

// Reads a line to its end, keeping its first SETTINGS_TEXT_SIZE - 1 characters, without the
// newline, in `line`; 0 when the file has no more lines. So line 2 is the file's second line
// however long line 1 is.
static int readLine(FILE* file, char* line) {
  int c = getc(file);
  if (c == EOF) return 0;
  int length = 0;
  for (; c != EOF && c != '\n'; c = getc(file))
    if (length < SETTINGS_TEXT_SIZE - 1) line[length++] = static_cast<char>(c);
  line[length] = '\0';
  return 1;
}

// Takes line 1, then line 2; 0 when the file has no such line (a file of one
// line still sets the directory list).
static int readSettingsLines(FILE* file) {
  char line[SETTINGS_TEXT_SIZE];
  if (!readLine(file, line)) return 0;
  takeDirectoryList(line);
  if (!readLine(file, line)) return 0;
  HASHSIZE = readExponent(line);
  return 1;
}

void parseSettings(char* path) {
  HASHSIZE = DEFAULT_HASHSIZE;
  VAR_TB_DIR[0] = '\0';
  FILE* file = openTextFile(path);
  if (file == nullptr) {
    printf("Could not find settingsfile %s!\n", path);
    return;
  }
  printf("Loading settingsfile %s!\n", path);
  if (readSettingsLines(file))
    printf("hashsize: %d\n", HASHSIZE);
  else
    printf("Error loading settingsfile %s!\n", path);
  fclose(file);
}
