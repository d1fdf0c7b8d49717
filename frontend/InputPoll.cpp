// Input that arrives while the engine searches: the search polls standard input
// itself, so that "?", force, result and draw act at once.
//
// The status loop reads whole lines through the buffered stream; the poll tests the
// standard-input descriptor and takes at most one line off it, byte by byte, so the
// lines after it stay on the descriptor for the status loop. A line the buffered
// stream has already taken into its buffer, whole or only its head, is not read here: it is
// left for the status loop after the engine's own search, and a whole one ends a ponder search.
#include <cstring>

#include "frontend/Engine.h"
#include "frontend/Parser.h"
#include "frontend/Platform.h"
#include "search/Game.h"

namespace {

const int INPUT_FD = 0;

// One body per platform, below. Both are asked only while BiosKey reports input pending.
// 1 when the next byte of standard input can be read without waiting.
int inputByteReady();
// 1 when no byte is waiting because the input has ended: reading then takes nothing.
int inputEndPending();

enum PendingLine { LINE_UNFINISHED, LINE_WHOLE, INPUT_AT_END };

// Takes the bytes of the pending line that have arrived, up to and including its newline and
// nothing beyond it, so what follows stays on the descriptor. A line that arrives in pieces
// never holds the search: its head waits in P.partialLine for the rest. The first
// LINE_SIZE - 1 bytes are kept; the rest of a longer line is read and dropped.
int takePendingLine() {
  while (inputByteReady()) {
    char byte;
    if (read(INPUT_FD, &byte, 1) != 1) return INPUT_AT_END;
    if (P.partialLength < LINE_SIZE - 1) P.partialLine[P.partialLength++] = byte;
    if (byte == '\n') return LINE_WHOLE;
  }
  return LINE_UNFINISHED;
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
  // The bytes on the descriptor finish the line whose head the stream holds: that line is
  // read whole by the status loop after the search. Only the end of input is taken then.
  if (inputLineBegunInBuffer() && !inputEndPending()) return 0;
  const int pending = takePendingLine();
  // Input that is readable but delivers nothing has ended. A terminal reports that only
  // once, so the status loop is told: it quits once it has read the whole lines it still
  // holds. Unless it holds one, nobody waits for the search: it stops. An unfinished last
  // line is no command.
  if (pending == INPUT_AT_END) {
    inputEnded = 1;
    partialLength = 0;
    return inputLineBuffered() ? 0 : 1;
  }
  if (pending == LINE_UNFINISHED) return 0;
  char line[LINE_SIZE] = "";
  memcpy(line, partialLine, partialLength);
  partialLength = 0;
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

namespace {

// The kind of standard input, fixed at the first poll in xboard mode.
int inputPollInit = 0;
HANDLE inputHandle;
int inputIsPipe;

// Asks the pipe for the number of bytes it holds; 0 when it cannot be asked.
BOOL peekPipe(DWORD* available) { return PeekNamedPipe(inputHandle, nullptr, 0, nullptr, available, nullptr); }

// The number of bytes waiting in the pipe. A pipe that cannot be asked counts as holding one:
// the read then finds out.
int pipeBytesWaiting() {
  DWORD available = 0;
  return peekPipe(&available) ? static_cast<int>(available) : 1;
}

// A pipe tells how many bytes it holds. A console's read waits until its line is ended
// with Enter, so a typed line is read whole, with the search held meanwhile.
int inputByteReady() { return !Xboard || !inputIsPipe || pipeBytesWaiting() > 0; }

// A pipe whose writer has closed it cannot be asked any more.
int inputEndPending() {
  DWORD available;
  return Xboard && inputIsPipe && !peekPipe(&available) && GetLastError() == ERROR_BROKEN_PIPE;
}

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
#include <sys/ioctl.h>
#include <sys/select.h>

namespace {

// A readable descriptor gives its next byte, or the end of input, at once.
int inputByteReady() { return P.BiosKey(); }

// A readable descriptor that holds no byte has reached its end (a terminal: Ctrl-D).
int inputEndPending() {
  int waiting = 0;
  return ioctl(INPUT_FD, FIONREAD, &waiting) == 0 && waiting == 0;
}

}  // namespace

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
