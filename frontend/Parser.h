#pragma once

#include <cstdio>

// The protocol front end: the command interpreter, the move text, the book
// lookup check and the book maker, and the poll for input during a search.

const int LINE_SIZE = 1024;  // one input line of at most 1023 characters and its terminator
const int WORD_SLOTS = 10;   // words of a line that are stored
const int WORD_SIZE = 1024;  // room of one word

// Every new game, and the one-time set-up, start from this position.
const char* const START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The words of the line being interpreted, in the case in which they were typed.
extern char words[WORD_SLOTS][WORD_SIZE];

class Parser {
 public:
  int forceMode;         // while set, user moves are only recorded and a finished search is not played
  FILE* bookOutputFile;  // the book file that the book maker writes
  int retractLimit;      // recorded plies from before the board's last set-up, which undo leaves alone

  // Command interpreter: carries out one command line, returns the next engine status.
  int parseInput(const char* line);
  int countWords(const char* text);
  void getWords(const char* text, int count);
  void upperCase(char* text);
  int str2int(const char* text);

  // Move text.
  void printMove(short move);
  int parseMove(const char* text);
  int parseSanMove(const char* text);
  void prepareSan(char* text);

  // Opening book.
  int parseBookMove(short move);
  void parsePGN(char* fileName, int minPlayed, int minScore, int maxPlies, int minWeight, int winOnly);

  // Input during a search (one body per platform).
  int CheckUserInput();
  int BiosKey();
};

extern Parser P;
