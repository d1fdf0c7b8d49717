// Input that arrives while the engine searches: the search polls standard input
// itself, so that "?", force, result and draw act at once.
//
// The poll takes the bytes that are there into the input queue, never waiting for more,
// and acts on the lines that arrive during the search. The lines that wait in the queue for
// the status loop, and a line begun among them, are read after the engine's own search, and
// a whole one ends a ponder search, which has no deadline.
#include <cstring>

#include "frontend/Engine.h"
#include "frontend/InputQueue.h"
#include "frontend/Parser.h"
#include "search/Game.h"

namespace {

// One body per platform, below: how many bytes the poll may read once BiosKey has reported
// input pending (the queue takes no more than one read's room).
int bytesToTake();

// 0: the search goes on (the line is dropped, or it is a draw offer); 1: "?", move now;
// 2: force or result, the force flag is now set and the move is not played.
int actOnSearchLine(char* line) {
  P.upperCase(line);
  P.getWords(line, P.countWords(line));
  char* newline = strchr(line, '\n');
  if (newline != nullptr) *newline = '\0';

  if (strcmp(line, "?") == 0) return 1;
  if (strcmp(line, "FORCE") == 0 || strcmp(words[0], "RESULT") == 0) {
    P.forceMode = 1;
    G.idle = 1;
    return 2;
  }
  if (strcmp(line, "DRAW") == 0) G.drawOffered = 1;  // the search decides on the offer
  return 0;                                          // every other line is dropped
}

}  // namespace

// 0: go on searching; 1: stop (after "?", at the end of input, or a ponder search that
// pending input ends);
// 2: stop, the force flag is now set and the move is not played.
int Parser::CheckUserInput() {
  if (!BiosKey() && !Input.holdsInputFor(G.pondering)) return 0;
  if (forceMode) return 0;
  if (G.pondering) {
    // The status loop reads the pending line itself once the ponder search is over.
    forceMode = 1;
    G.idle = 1;
    return 1;
  }
  Input.readForSearch(bytesToTake());
  char line[LINE_SIZE];
  while (Input.takeSearchLine(line)) {
    const int verdict = actOnSearchLine(line);
    if (verdict) return verdict;
  }
  // Once the input has ended nobody waits for the search, unless the status loop still has a
  // whole line to read: then it stops, and the program ends after its move.
  return Input.endedWithNoLineLeft();
}

#ifdef _WIN32
// ===== Windows build =====
#include <conio.h>
#include <windows.h>

namespace {

// The kind of standard input, fixed at the first poll in xboard mode.
int inputPollInit = 0;
HANDLE inputHandle;
int inputIsPipe;

// The number of bytes waiting in the pipe. A pipe that cannot be asked counts as holding one:
// the read then finds out (a pipe whose writer has closed it reads as the end of input).
int pipeBytesWaiting() {
  DWORD available = 0;
  return PeekNamedPipe(inputHandle, nullptr, 0, nullptr, &available, nullptr) ? static_cast<int>(available) : 1;
}

// A pipe tells how many bytes it holds, and only those are read. A console's read waits
// until its line is ended with Enter, so a typed line is read whole, with the search held
// meanwhile.
int bytesToTake() { return Xboard && inputIsPipe ? pipeBytesWaiting() : READ_SIZE; }

}  // namespace

// Non-zero when input is pending. In console mode: a key press in the console. In
// xboard mode standard input is a pipe from the GUI (the number of bytes waiting)
// or a console (the number of input events, where a single one counts as none).
int Parser::BiosKey() {
  if (!Xboard) return _kbhit();
  if (!inputPollInit) {
    inputPollInit = 1;
    inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    inputIsPipe = !GetConsoleMode(inputHandle, &mode);
    if (!inputIsPipe) {
      // Window and mouse events would count as pending input.
      SetConsoleMode(inputHandle, mode & ~(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
      FlushConsoleInputBuffer(inputHandle);
    }
  }
  if (inputIsPipe) return pipeBytesWaiting();
  DWORD events = 0;
  if (!GetNumberOfConsoleInputEvents(inputHandle, &events)) return 0;
  return events > 1 ? static_cast<int>(events) : 0;
}

#else
// ===== Linux build =====
#include <sys/select.h>

namespace {

// A readable descriptor gives what it holds, or the end of input, at once.
int bytesToTake() { return READ_SIZE; }

}  // namespace

// 1 when standard input is readable now: one select that does not wait.
int Parser::BiosKey() {
  const int descriptorCount = 16;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(INPUT_FD, &readable);
  timeval noWait = {0, 0};
  return select(descriptorCount, &readable, nullptr, nullptr, &noWait) > 0 && FD_ISSET(INPUT_FD, &readable);
}

#endif
