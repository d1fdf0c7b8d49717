// Input that arrives while the engine searches: the search polls standard input
// itself, so that "?", force, result and draw act at once.
//
// The status loop reads whole lines through the buffered stream; the poll tests the
// standard-input descriptor and takes at most one line off it, byte by byte, so the
// lines after it stay on the descriptor for the status loop. A line the buffered
// stream has already taken into its buffer is not read here: it is left for the status loop
// after the engine's own search, and it ends a ponder search.
#include <cstring>

#include "frontend/Engine.h"
#include "frontend/Parser.h"
#include "frontend/Platform.h"
#include "search/Game.h"

namespace {

const int INPUT_FD = 0;

// Reads one line from the standard-input descriptor, one byte at a time, up to and
// including its newline, and nothing beyond it. The first LINE_SIZE - 1 bytes are
// kept; the rest of a longer line is read and dropped, so the whole line is gone.
// Returns 0 when the input ends, or a read fails, before the newline.
int readPendingLine(char line[LINE_SIZE]) {
  memset(line, 0, LINE_SIZE);
  int length = 0;
  char byte;
  do {
    if (read(INPUT_FD, &byte, 1) != 1) return 0;
    if (length < LINE_SIZE - 1) line[length++] = byte;
  } while (byte != '\n');
  return 1;
}

}  // namespace

// 0: go on searching; 1: stop (after "?", at the end of input, or a ponder search that
// pending input ends);
// 2: stop, the force flag is now set and the move is not played.
int Parser::CheckUserInput() {
  // A ponder search has no deadline: a line that the status loop's stream has already taken
  // into its buffer ends it, as a line on the descriptor does, and so does an end of input
  // that an earlier search took off the descriptor. The engine's own search leaves such lines
  // for after its move.
  if (!BiosKey() && !(G.pondering && (inputEnded || inputLineBuffered()))) return 0;
  if (forceMode) return 0;
  if (G.pondering) {
    // The status loop reads the pending line itself once the ponder search is over.
    forceMode = 1;
    G.idle = 1;
    return 1;
  }
  char line[LINE_SIZE];
  // Input that is readable but delivers nothing has ended. A terminal reports that only
  // once, so the status loop is told: it quits once it has read the whole lines it still
  // holds. Unless it holds one, nobody waits for the search: it stops. An unfinished last
  // line is no command.
  if (!readPendingLine(line)) {
    inputEnded = 1;
    return inputLineBuffered() ? 0 : 1;
  }
  upperCase(line);
  getWords(line, countWords(line));
  char* newline = strchr(line, '\n');
  if (newline != nullptr) *newline = '\0';

  if (line[0] == '\0') return 0;
  if (strcmp(line, "?") == 0) return 1;
  if (strcmp(line, "FORCE") == 0 || strcmp(words[0], "RESULT") == 0) {
    forceMode = 1;
    G.idle = 1;
    return 2;
  }
  if (strcmp(line, "DRAW") == 0) G.drawOffered = 1;  // the search decides on the offer
  return 0;                                          // every other line is dropped
}

#ifdef _WIN32
// ===== Windows build =====
#include <conio.h>
#include <windows.h>

// Non-zero when input is pending. In console mode: a key press in the console. In
// xboard mode standard input is a pipe from the GUI (the number of bytes waiting)
// or a console (the number of input events, where a single one counts as none).
int Parser::BiosKey() {
  static int inputPollInit = 0;
  static HANDLE inputHandle;
  static int inputIsPipe;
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
  if (inputIsPipe) {
    DWORD available = 0;
    // A pipe that cannot be asked counts as pending: the read then finds out.
    if (!PeekNamedPipe(inputHandle, nullptr, 0, nullptr, &available, nullptr)) return 1;
    return static_cast<int>(available);
  }
  DWORD events = 0;
  if (!GetNumberOfConsoleInputEvents(inputHandle, &events)) return 0;
  return events > 1 ? static_cast<int>(events) : 0;
}

#else
// ===== Linux build =====
#include <sys/select.h>

// 1 when standard input is readable now: one select that does not wait.
int Parser::BiosKey() {
  const int descriptorCount = 16;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(INPUT_FD, &readable);
  timeval noWait = {0, 0};
  return select(descriptorCount, &readable, nullptr, nullptr, &noWait) > 0 &&
         FD_ISSET(INPUT_FD, &readable);
}

#endif
