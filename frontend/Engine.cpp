#include "frontend/Engine.h"

#include <cstdio>

#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/Parser.h"
#include "frontend/Settings.h"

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
  if (fgets(line, LINE_SIZE, stdin) == nullptr || feof(stdin)) {
    E.forceQuit();
    return;
  }
  E.setEngineStatus(P.parseInput(line));
}

static void startUp() {
  Xboard = 0;
  P.forceMode = 1;
  // TODO: G.idle = 1 once the game record lands.
  setvbuf(stdout, nullptr, _IONBF, 0);
  fflush(nullptr);
  parseSettings(settingsFile);
  E.initializeEngine();
}

// The slow set-up runs once, after the first command line has been answered.
static void setUpOnce() {
  precalculateBitboards();
  H.initHash();
  H.spoilTable();
  // TODO: book, start position and tablebases, as their code lands.
  if (Xboard) printf("feature done=1\n");
}

static void waitForCommand() {
  // TODO: console board print and pondering.
  readCommand();
}

static void moveForEngine() {
  // TODO: draw test and the engine's search; until the search exists the
  // engine makes no move and waits for the next command.
  E.setEngineStatus(Waiting);
}

static void reportGameOver() {
  // TODO: result text; the engine leaves play.
  P.forceMode = 1;
  readCommand();
}

static void shutDown() {
  H.freeHash();
  // TODO: release the book, print the board.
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
