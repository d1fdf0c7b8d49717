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

static char commandLine[LINE_SIZE];

// Reads one command line into commandLine; 0 when there is none to interpret. The end of
// input, and a read that fails without reaching it, end the program; a last line without
// a newline is not interpreted.
static int readCommandLine() {
  if (Input.readLine(commandLine)) return 1;
  E.forceQuit();
  return 0;
}

static void readCommand() {
  if (readCommandLine()) E.setEngineStatus(P.parseInput(commandLine));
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

// 1 when the line's keyword is a book maker's, which replays its games on the board.
static int makesBook(const char* line) {
  P.getWords(line, 1);
  P.upperCase(words[0]);
  return !strcmp(words[0], "MAKEBOOK") || !strcmp(words[0], "MAKEWINBOOK");
}

// The slow set-up runs once, after the first command line has been answered, so that a GUI's
// xboard gets its feature lines at once. A book maker needs the tables, the keys and the start
// position: for it the set-up comes first.
static void setUp() {
  const int read = readCommandLine();
  const int setUpFirst = read && makesBook(commandLine);
  if (setUpFirst) setUpOnce();
  if (read) E.setEngineStatus(P.parseInput(commandLine));
  if (!setUpFirst) setUpOnce();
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
    if (E.getEngineStatus() == Setup) setUp();
    if (E.getEngineStatus() == Waiting) waitForCommand();
    if (E.getEngineStatus() == Thinking) moveForEngine();
    if (E.getEngineStatus() == GameOver) reportGameOver();
  } while (!E.mustQuit());
  shutDown();
  return 0;
}
