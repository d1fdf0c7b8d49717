#pragma once

#include "frontend/Parser.h"

const int INPUT_FD = 0;  // the standard-input descriptor

// Room of the queue: a few lines more than the longest line it keeps.
const int INPUT_QUEUE_SIZE = 4 * LINE_SIZE;

// Standard input, as the engine reads it: the bytes read off the descriptor and not yet
// taken, kept as lines. The status loop (and the book maker's question) waits for a whole
// line and takes it; during a search the input poll takes only the bytes that are there,
// and the lines that arrive then. Each line keeps its first LINE_SIZE - 1 characters and
// its newline; the rest of a longer line is dropped as it arrives. On Windows the carriage
// return of a CR LF is dropped here, as a text-mode runtime does, and a Ctrl-Z ends the
// input.
//
// The status loop's lines are the bytes it left in the queue when it took its last line,
// with the rest of a line begun there: they wait for it, whatever the search reads meanwhile.
// Every line after them arrived during the search, and the poll takes it.
class InputQueue {
 public:
  char bytes[INPUT_QUEUE_SIZE];
  int length;            // bytes kept as lines, from the start of the queue
  int statusLoopLength;  // the first bytes kept: the status loop's lines, and the head of one
  int lastLineLength;    // characters kept of the unfinished last line
  int wholeLines;        // newlines among the bytes kept
  // Bytes read and not yet looked at, from `unseen` to `received`: what a line that stopped
  // the search came with. The status loop keeps them before it takes a line.
  int unseen;
  int received;
  int carriageReturnHeld;  // Windows: a carriage return that waits to see whether a newline follows
  int ended;               // 1 once the input has ended: nothing more is read

  // Empties the queue for standard input as it is now (start-up, and the tests' pipes).
  void open();
  // The status loop's read: waits for a whole line and takes it into `line` (LINE_SIZE bytes).
  // Returns 0 when the input ends first: an unfinished last line is no command.
  int readLine(char* line);
  // Reads up to `count` bytes into the queue, waiting for the first of them unless they are
  // there: the poll reads only bytes that are there.
  void readBytes(int count);
  // The next line that arrived during the search, taken into `line`; 0 when there is none.
  int takeSearchLine(char* line);
  // 1 when the status loop has a whole line to read, or the input has ended: it need not wait.
  int holdsLineOrEnd();

 private:
  int lastLineStart() const { return length - lastLineLength; }
  int keepUnseen(char* searchLine);
  void keepByte(char byte);
  void takeLine(int start, char* line);
};

extern InputQueue Input;
