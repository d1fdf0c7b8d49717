#include "search/Game.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "board/HashTable.h"

Game G;

namespace {

const int PLIES_TO_GO_WHOLE_GAME = 60;  // plies assumed left when the whole game is one period
const int CLOCK_RESERVE = 500;          // centiseconds never planned for: 5 seconds
const int CENTISECONDS_PER_MINUTE = 6000;
const int INCREMENT_SHARE = 75;         // centiseconds spent per second of increment (three quarters)
const int MS_PER_CENTISECOND = 10;
// No budget plans for more than the engine's clock holds less this margin, the time that
// passes outside the search (the last poll, the move reaching the GUI).
const int CLOCK_SAFETY_MARGIN_MS = 50;
// Budgets are kept within this many milliseconds either way, so that a
// deadline built from one never overflows, whatever the clock said.
const long long BUDGET_LIMIT_MS = 1000000000;

int colourOf(int side) { return side == 0 ? WHITE : BLACK; }

int saturate(long long value) {
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

void Game::initializeGame() {
  idle = 1;
  drawOffered = 0;
  moveCount = 0;
  levelMoves = 0;
  bookMisses = 0;
  H.spoilTable();
}

// Plies beyond the room of the record are counted but not stored; the record
// then refuses to give moves back, since it no longer holds the last one.
void Game::logMove(Move move, UNDO undo) {
  const int n = moveCount;
  if (n < GAME_RECORD_SIZE) {
    gameMoves[n] = move;
    undos[n] = undo;
    clocks[computerSide][n] = engineClock;
    clocks[1 - computerSide][n] = opponentClock;
  }
  moveCount = n + 1;
}

// Takes the last ply off the record; each colour gets back the clock it had
// when that ply was logged, and the engine changes colour.
int Game::retractMove(Move* move, UNDO* undo) {
  if (moveCount == 0 || moveCount > GAME_RECORD_SIZE) return 0;
  const int n = --moveCount;
  *undo = undos[n];
  *move = gameMoves[n];
  computerSide = 1 - computerSide;
  engineClock = clocks[computerSide][n];
  opponentClock = clocks[1 - computerSide][n];
  clocksSent = 0;  // the clocks are the record's again, which go with the colours
  return 1;
}

// The clocks belong to colours, so a change of colour exchanges them.
void Game::setComputerSide(int side) {
  const int colour = colourOf(side);
  if (computerSide != colour) {
    std::swap(engineClock, opponentClock);
    clocksSent = 0;
  }
  computerSide = colour;
}

// The engine takes a side to play (go, playother). A GUI sends time and otim before them with
// the engine's clock and its opponent's, whatever colour the engine is about to play: those
// stay as they were sent. Without them the clocks go with the colours.
void Game::takeSide(int side) {
  if (clocksSent)
    computerSide = colourOf(side);
  else
    setComputerSide(side);
}

void Game::setLevelMove(int moves) { levelMoves = saturate(2LL * moves); }

void Game::setLevelTime(int minutes) {
  engineClock = opponentClock = saturate(static_cast<long long>(minutes) * CENTISECONDS_PER_MINUTE);
}

void Game::setLevelExtra(int seconds) {
  levelIncrement = saturate(static_cast<long long>(seconds) * INCREMENT_SHARE);
}

// The clock less the reserve and the increment share, spread over the moves
// left in the period plus two, then the increment share on top. A level
// without a positive number of moves counts as one period for the whole game.
// The increment share alone can exceed a clock that is nearly empty: the
// budget is then what the clock holds, less the safety margin.
int Game::maxThinkTime() {
  const int pliesToGo = levelMoves <= 0 ? PLIES_TO_GO_WHOLE_GAME
                                        : levelMoves - (moveCount % levelMoves + computerSide);
  const int movesToGo = pliesToGo / 2 + 2;
  const long long budget =
      (static_cast<long long>(engineClock) - levelIncrement - CLOCK_RESERVE) / movesToGo + levelIncrement;
  const long long onClock = static_cast<long long>(engineClock) * MS_PER_CENTISECOND - CLOCK_SAFETY_MARGIN_MS;
  return static_cast<int>(
      std::clamp(std::min(budget * MS_PER_CENTISECOND, onClock), -BUDGET_LIMIT_MS, BUDGET_LIMIT_MS));
}
