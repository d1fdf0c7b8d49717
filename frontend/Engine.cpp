#include "frontend/Engine.h"

#include <cstdio>
#include <cstring>

#include "board/Board.h"
#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/InputQueue.h"
#include "frontend/Opening.h"
#include "frontend/Parser.h"
#include "frontend/Settings.h"
#include "search/Computer.h"
#include "search/Game.h"

Engine E;
int Xboard;
int Ponder;

static char settingsFile[SETTINGS_TEXT_SIZE] = "Brenvalor.ini";

void Engine::initializeEngine() { status = Setup; }

int Engine::mustQuit() { return status == Quit; }

void Engine::forceQuit() { status = Quit; }

int Engine::getEngineStatus() { return status; }

void Engine::setEngineStatus(int newStatus) { status = newStatus; }

// Reads one command line and interprets it. The end of input, and a read that
// fails without reaching it, end the program; a last line without a newline is
// not interpreted.
static void readCommand() {
  static char line[LINE_SIZE];
  if (!Input.readLine(line)) {
    E.forceQuit();
    return;
  }
  E.setEngineStatus(P.parseInput(line));
}

static void startUp() {
  Xboard = 0;
  P.forceMode = 1;
  G.idle = 1;  // the engine starts in force mode and out of play
  setvbuf(stdout, nullptr, _IONBF, 0);
  fflush(nullptr);
  Input.open();
  parseSettings(settingsFile);
  E.initializeEngine();
}

// The slow set-up runs once, after the first command line has been answered.
static void setUpOnce() {
  precalculateBitboards();
  H.initHash();
  H.spoilTable();
  O.readOpenings();
  B.setupBoard(START_POSITION);
  P.retractLimit = G.moveCount;
  C.tbMen = VAR_TB_DIR[0] != '\0' ? B.InitializeTB() : 0;
  if (Xboard) printf("feature done=1\n");
}

static void waitForCommand() {
  if (!Xboard) B.printBoard();
  if (Ponder && !G.idle) {
    G.pondering = 1;
    C.ponderMove();
    G.pondering = 0;
    printf("\n");
    P.forceMode = 0;
  }
  readCommand();
}

static void moveForEngine() {
  if (B.checkDraw())
    E.setEngineStatus(GameOver);
  else
    E.setEngineStatus(C.computeMove() ? Waiting : GameOver);
}

static void reportGameOver() {
  printf("%s\n", B.checkResult());
  G.idle = 1;
  P.forceMode = 1;
  readCommand();
}

static void shutDown() {
  H.freeHash();
  O.freeOpenings();
  B.printBoard();
}

int runEngine() {
  startUp();
  do {
    if (E.getEngineStatus() == Setup) {
      readCommand();
      setUpOnce();
    }
    if (E.getEngineStatus() == Waiting) waitForCommand();
    if (E.getEngineStatus() == Thinking) moveForEngine();
    if (E.getEngineStatus() == GameOver) reportGameOver();
  } while (!E.mustQuit());
  shutDown();
  return 0;
}
