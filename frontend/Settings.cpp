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
// newline or a carriage return, so that a file with CR LF line ends reads as one with LF ends.
// The arithmetic wraps instead of overflowing on an absurdly long line.
static int readExponent(const char* line) {
  unsigned value = 0;
  for (const char* c = line; *c != '\0' && *c != '\n' && *c != '\r'; c++)
    value = 10u * value + static_cast<unsigned>(*c - '0');
  return static_cast<int>(value);
}

// Takes line 1, then line 2; 0 when the file has no such line (a file of one
// line still sets the directory list).
static int readSettingsLines(FILE* file) {
  char line[SETTINGS_TEXT_SIZE];
  if (fgets(line, SETTINGS_TEXT_SIZE, file) == nullptr) return 0;
  takeDirectoryList(line);
  if (fgets(line, SETTINGS_TEXT_SIZE, file) == nullptr) return 0;
  HASHSIZE = readExponent(line);
  return 1;
}

void parseSettings(char* path) {
  HASHSIZE = DEFAULT_HASHSIZE;
  VAR_TB_DIR[0] = '\0';
  FILE* file = openRegularFile(path, "r");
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
