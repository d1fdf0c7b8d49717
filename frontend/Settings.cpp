#include "frontend/Settings.h"

#include <cstdio>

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

// Line 2 is read as decimal digits without checking that they are digits.
// The arithmetic wraps instead of overflowing on an absurdly long line.
static int readExponent(const char* line) {
  unsigned value = 0;
  for (const char* c = line; *c != '\0' && *c != '\n'; c++) value = 10u * value + static_cast<unsigned>(*c - '0');
  return static_cast<int>(value);
}

void parseSettings(char* path) {
  HASHSIZE = DEFAULT_HASHSIZE;
  VAR_TB_DIR[0] = '\0';
  FILE* file = fopen(path, "r");
  if (file == nullptr) {
    printf("Could not find settingsfile %s!\n", path);
    return;
  }
  printf("Loading settingsfile %s!\n", path);
  char line[SETTINGS_TEXT_SIZE];
  if (fgets(line, SETTINGS_TEXT_SIZE, file) == nullptr) {
    printf("Error loading settingsfile %s!\n", path);
    fclose(file);
    return;
  }
  takeDirectoryList(line);
  if (fgets(line, SETTINGS_TEXT_SIZE, file) == nullptr) {
    printf("Error loading settingsfile %s!\n", path);
    fclose(file);
    return;
  }
  HASHSIZE = readExponent(line);
  printf("hashsize: %d\n", HASHSIZE);
  fclose(file);
}
