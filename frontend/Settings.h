#pragma once

// The settings file: line 1 the tablebase directory list, line 2 the hash size exponent.

const int SETTINGS_TEXT_SIZE = 1024;
const int DEFAULT_HASHSIZE = 12;

extern char VAR_TB_DIR[SETTINGS_TEXT_SIZE];  // tablebase directories; empty: no tablebases
extern int HASHSIZE;                          // each transposition table holds 2^(HASHSIZE+5) entries

// Reads the settings file at path, sets VAR_TB_DIR and HASHSIZE and reports what it found.
void parseSettings(char* path);
