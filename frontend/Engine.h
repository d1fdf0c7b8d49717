#pragma once

// The engine's status, which drives the program's status loop.
enum EngineStatus {
  // The first command line is read and carried out, then the one-time set-up runs; a book
  // maker as the first line runs after the set-up, on the start position.
  Setup = 1,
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
