#pragma once

// The engine's status, which drives the program's main loop.
enum EngineStatus {
  STATUS_SETUP = 1,     // the one-time set-up is still pending
  STATUS_WAITING = 2,   // waiting for a command
  STATUS_THINKING = 3,  // the engine is to move
  STATUS_GAME_OVER = 4, // the game has ended
  STATUS_QUIT = 7,      // leave the program
};

class Engine {
 public:
  int status;
};

extern Engine E;
