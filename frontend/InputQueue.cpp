#include "frontend/InputQueue.h"

#include <cstring>

#include "frontend/Platform.h"

InputQueue Input;

namespace {

// Copies a line of `size` bytes, its newline last, into a LINE_SIZE buffer. A line of
// LINE_SIZE - 1 characters has no room there for its newline, and ends without one.
void copyLine(const char* text, int size, char* line) {
  const int copied = size < LINE_SIZE - 1 ? size : LINE_SIZE - 1;
  memcpy(line, text, size_t(copied));
  line[copied] = '\0';
}

}  // namespace

void InputQueue::open() {
  readInputAsBytes(INPUT_FD);
  receivedCount = lookedAt = 0;
  currentLength = currentBegun = currentIsStatusLoops = carriageReturnHeld = 0;
  firstWaitingLine = waitingEnd = waitingLineCount = 0;
  ended = 0;
  rules = READS_INPUT_AS_TEXT ? TEXT_MODE_LINES : PLAIN_LINES;
}

void InputQueue::chooseLineRules(const LineRules& lineRules) { rules = lineRules; }

void InputQueue::setEnded(int endOfInput) { ended = endOfInput; }

int InputQueue::readLine(char* line) {
  while (!waitingLineCount && !ended) {
    if (!holdsUnseenBytes()) readBytes(READ_SIZE);
    keepStatusLoopLines();
  }
  if (!waitingLineCount) return 0;
  const char* first = waiting + firstWaitingLine;
  const char* newline = static_cast<const char*>(memchr(first, '\n', size_t(waitingEnd - firstWaitingLine)));
  const int size = int(newline - first) + 1;
  copyLine(first, size, line);
  firstWaitingLine += size;
  waitingLineCount--;
  return 1;
}

void InputQueue::readForSearch(int count) {
  if (!holdsUnseenBytes()) readBytes(count);
}

int InputQueue::takeSearchLine(char* line) {
  for (;;) {
    const Reader reader = completeLine(Search);
    if (reader == NoLine) return 0;
    if (reader == StatusLoop) {
      keepForStatusLoop();
      continue;
    }
    copyLine(current, currentLength, line);
    endCurrentLine();
    return 1;
  }
}

// Reads into the room of the last read, whose bytes have all been looked at. A read that
// brings nothing, or fails, is the end of input: nothing more will come.
void InputQueue::readBytes(int count) {
  if (ended) return;
  const int wanted = count < READ_SIZE ? count : READ_SIZE;
  if (wanted <= 0) return;  // a read of no bytes would look like the end of input
  const int got = int(read(INPUT_FD, received, unsigned(wanted)));
  lookedAt = 0;
  receivedCount = got > 0 ? got : 0;
  if (got <= 0) endInput();
}

// The bytes after the end of input are never looked at.
void InputQueue::endInput() {
  ended = 1;
  lookedAt = receivedCount;
}

// Looks at the bytes read, in order, until a line is whole. Returns whose it is, the line then
// being in `current` with its newline for the caller to take, or NoLine once the bytes are used
// up or the input has ended.
InputQueue::Reader InputQueue::completeLine(Reader reader) {
  while (holdsUnseenBytes()) {
    const char byte = received[lookedAt++];
    if (static_cast<unsigned char>(byte) == rules.endOfInputByte) {
      endInput();
      return NoLine;
    }
    if (!currentBegun) beginLine(reader);
    if (rules.dropsCarriageReturnBeforeNewline && holdsCarriageReturn(byte)) continue;
    if (byte == '\n') {
      current[currentLength++] = '\n';
      return reader == StatusLoop || currentIsStatusLoops ? StatusLoop : Search;
    }
    keepCharacter(byte);
  }
  return NoLine;
}

// A carriage return waits for the byte after it: dropped when that is a newline, kept before
// any other. 1 when `byte` is a carriage return, now the one held.
int InputQueue::holdsCarriageReturn(char byte) {
  if (carriageReturnHeld && byte != '\n') keepCharacter('\r');
  carriageReturnHeld = byte == '\r';
  return carriageReturnHeld;
}

void InputQueue::beginLine(Reader reader) {
  currentBegun = 1;
  currentIsStatusLoops = reader == StatusLoop;
}

void InputQueue::endCurrentLine() { currentLength = currentBegun = 0; }

// A line keeps its first LINE_SIZE - 1 characters.
void InputQueue::keepCharacter(char character) {
  if (currentLength < LINE_SIZE - 1) current[currentLength++] = character;
}

void InputQueue::keepStatusLoopLines() {
  while (completeLine(StatusLoop) != NoLine) keepForStatusLoop();
}

// Adds the whole line in `current` to the lines that wait for the status loop.
void InputQueue::keepForStatusLoop() {
  if (!waitingLineCount) firstWaitingLine = waitingEnd = 0;
  memcpy(waiting + waitingEnd, current, size_t(currentLength));
  waitingEnd += currentLength;
  waitingLineCount++;
  endCurrentLine();
}
