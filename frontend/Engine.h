#pragma once

// The engine's status, which drives the program's status loop.
enum EngineStatus {
  Setup = 1,     // the first command line is read, then the one-time set-up runs
  Waiting = 2,   // waiting for a command
  Thinking = 3,  // the engine is to move
  GameOver = 4,  // the game is over
  Quit = 7,      // the loop ends and the program shuts down
};

class Engine {
 public:
  int status;

  void initializeEngine();
  int mustQuit();
  void forceQuit();
  int getEngineStatus();
  void setEngineStatus(int status);
};

extern Engine E;

extern int Xboard;  // 1 after the xboard command, 0 in console mode
extern int Ponder;  // pondering allowed (hard), not allowed (easy)

// The whole run of the program: start-up, the status loop, shutdown. Returns the exit status.
int runEngine();

// Reads one line of standard input, up to and including its newline, into `line` (room for
// LINE_SIZE bytes, Parser.h). Of a longer line the first LINE_SIZE - 1 characters are kept
// and the rest is read and dropped, so that no part of it is read as a line of its own.
// Returns 0 when the input ends, or a read fails, before the newline, and at once when the
// input poll has seen the input end and the stream holds no whole line.
int readInputLine(char* line);
