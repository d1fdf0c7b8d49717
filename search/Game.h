#pragma once

#include "board/Board.h"

// Room of the game record, in plies.
const int GAME_RECORD_SIZE = 10000;

// The game beyond the position: the record of every ply played since the
// last new game, the engine's colour, both clocks, the playing level, and the
// flags that the protocol front end and the search share.
class Game {
 public:
  int idle;         // 1 while the engine is out of play
  int stopSearch;   // 1 when the running search is to stop
  int drawOffered;  // 1 when the opponent has offered a draw
  int computerSide; // the engine's colour: 0 White, 1 Black
  int bookMisses;   // searches since the last book move
  int pondering;    // 1 while a ponder search runs
  Move gameMoves[GAME_RECORD_SIZE];   // the move of each recorded ply
  int engineClock;  // the engine's remaining time, centiseconds
  int moveCount;    // plies played since the record was cleared; may exceed the room
  int opponentClock;  // the opponent's remaining time, centiseconds
  UNDO undos[GAME_RECORD_SIZE];       // the make-move record of each recorded ply
  int clocks[2][GAME_RECORD_SIZE];    // [colour][ply]: that colour's clock when the ply was logged
  int levelMoves;      // plies in one time-control period; 0 when the whole game is one period
  int levelIncrement;  // the part of the increment spent per move: three quarters, centiseconds
  // 1 when time or otim set a clock since the last exchange of the clocks: the two clocks
  // are then the engine's and its opponent's as the GUI sent them. go and playother then
  // change the engine's colour without exchanging them and keep the flag. undo and remove
  // take the clocks from the record and clear it. new gives the engine Black: when it played
  // White, the clocks are exchanged with the colour and the flag is cleared; when it already
  // played Black, both stay as they were.
  int clocksSent;

  void initializeGame();
  void logMove(Move move, UNDO undo);
  int retractMove(Move* move, UNDO* undo);
  void setComputerSide(int side);
  void takeSide(int side);
  void setLevelMove(int moves);
  void setLevelTime(int minutes);
  void setLevelExtra(int seconds);
  int maxThinkTime();
};

extern Game G;
