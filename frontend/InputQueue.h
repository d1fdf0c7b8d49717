#pragma once

#include "frontend/Parser.h"

const int INPUT_FD = 0;  // the standard-input descriptor

// One read of standard input takes at most what a pipe holds, so that a burst that a GUI
// writes in one go is read in one go.
const int READ_SIZE = 65536;

// How the bytes of standard input make lines.
struct LineRules {
  int dropsCarriageReturnBeforeNewline;  // a CR LF ends a line as a LF alone does
  int endOfInputByte;                    // the byte that ends the input, or NO_END_OF_INPUT_BYTE
};

const int NO_END_OF_INPUT_BYTE = -1;
// Every byte up to the newline belongs to the line (the Linux build).
const LineRules PLAIN_LINES = {0, NO_END_OF_INPUT_BYTE};
// As a Windows text-mode runtime reads: the CR of a CR LF is dropped, a lone CR is kept, and a
// Ctrl-Z ends the input (the Windows build, which reads its input as bytes).
const LineRules TEXT_MODE_LINES = {1, 0x1A};

// Standard input as the engine reads it: the status loop (and the book maker's question)
// waits for a whole line; during a search the input poll takes the bytes that are there and
// acts on the lines that arrive then.
//
// Three things are kept apart: the bytes of the last read, looked at once, in order; the line
// that they are building; and the whole lines that wait for the status loop.
// A line keeps its first LINE_SIZE - 1 characters and its newline; the rest of a longer line
// is dropped as it arrives.
//
// Whose a line is: the status loop's when its first byte came in a read that the status loop
// made, or its newline did; otherwise the search's whose poll looked at its newline. So the
// lines that arrive with the command that starts a search, and a line begun among them, wait
// for the status loop; every other line that is completed during a search is acted on at once.
// When a line stops the search, the bytes after it in the same read are not looked at: like
// bytes still waiting on the descriptor, they are taken by the next reader, normally the status
// loop, and a ponder search counts them as pending input.
//
// The whole lines are only ever the status loop's, and they grow only from its own reads, made
// when it holds no whole line, and from the one line it had begun: they never take the poll's
// room.
class InputQueue {
 public:
  // Empties the queue for standard input as it is now (start-up, and the tests' pipes), with
  // the platform's line rules.
  void open();
  // Test hook: reads lines by the other platform's rules.
  void chooseLineRules(const LineRules& lineRules);
  // Test hook: as if a read had met the end of input (1), which a terminal reports only once,
  // so that more input may follow (0).
  void setEnded(int endOfInput);

  // The status loop's read: waits for a whole line and takes it into `line` (LINE_SIZE bytes).
  // Returns 0 when the input ends first: an unfinished last line is no command.
  int readLine(char* line);
  // The poll's read: up to `count` bytes, which must be there; none while bytes of the last
  // read are still to be looked at, which come first.
  void readForSearch(int count);
  // The next line of the search among the bytes read, taken into `line` (LINE_SIZE bytes); 0
  // when the bytes are used up. Lines of the status loop met on the way are kept for it.
  int takeSearchLine(char* line);

  // 1 when there is input for the poll to act on that no read brings: bytes of the last read
  // not yet looked at, the end of input, or, for a ponder search, a whole line that waits for
  // the status loop.
  int holdsInputFor(int pondering) const {
    return holdsUnseenBytes() || ended || (pondering && waitingLineCount > 0);
  }
  // 1 once the input has ended and the status loop has no whole line left to read.
  int endedWithNoLineLeft() const { return ended && !waitingLineCount; }
  int hasEnded() const { return ended; }
  int waitingLines() const { return waitingLineCount; }

 private:
  enum Reader { NoLine, StatusLoop, Search };

  // The bytes of the last read, and how many of them have been looked at.
  char received[READ_SIZE];
  int receivedCount;
  int lookedAt;

  // The line being read: its characters, whose read began it, and on Windows a carriage
  // return that waits to see whether a newline follows. Once its newline is found, the whole
  // line, newline last, until the reader that completed it takes it.
  char current[LINE_SIZE];
  int currentLength;
  int currentBegun;  // 1 from the line's first byte, a held carriage return too
  int currentIsStatusLoops;
  int carriageReturnHeld;

  // The whole lines that wait for the status loop, each with its newline, from
  // `firstWaitingLine` to `waitingEnd`. Its reads add at most the line it had begun and one
  // read's bytes, and a search then at most the rest of that begun line.
  static const int WAITING_SIZE = READ_SIZE + 2 * LINE_SIZE;
  char waiting[WAITING_SIZE];
  int firstWaitingLine;
  int waitingEnd;
  int waitingLineCount;

  int ended;  // 1 once the input has ended: nothing more is read
  LineRules rules;

  int holdsUnseenBytes() const { return lookedAt < receivedCount; }
  void readBytes(int count);
  void endInput();
  Reader completeLine(Reader reader);
  int holdsCarriageReturn(char byte);
  void beginLine(Reader reader);
  void endCurrentLine();
  void keepCharacter(char character);
  void keepStatusLoopLines();
  void keepForStatusLoop();
};

extern InputQueue Input;
