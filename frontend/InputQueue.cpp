#include "frontend/InputQueue.h"

#include <cstring>

#include "frontend/Platform.h"

InputQueue Input;

void InputQueue::open() {
  readInputAsBytes(INPUT_FD);
  length = statusLoopLength = lastLineLength = wholeLines = 0;
  unseen = received = 0;
  carriageReturnHeld = 0;
  ended = 0;
}

int InputQueue::readLine(char* line) {
  keepUnseen(nullptr);
  while (!wholeLines && !ended) {
    readBytes(INPUT_QUEUE_SIZE);
    keepUnseen(nullptr);
  }
  if (!wholeLines) return 0;
  takeLine(0, line);
  statusLoopLength = length;
  return 1;
}

int InputQueue::takeSearchLine(char* line) { return keepUnseen(line); }

// The bytes that came with a line that stopped the search count too: a ponder search may
// follow that search before the status loop reads again.
int InputQueue::holdsLineOrEnd() {
  keepUnseen(nullptr);
  return wholeLines > 0 || ended;
}

// The bytes are read into the free room after the queue. Nothing is read once the input has
// ended, or while bytes that are not yet looked at fill the room: a read of no bytes would
// look like the end of input.
void InputQueue::readBytes(int count) {
  if (ended) return;
  if (unseen == received) unseen = received = length;
  const int room = INPUT_QUEUE_SIZE - received;
  const int wanted = count < room ? count : room;
  if (wanted <= 0) return;
  const int got = int(read(INPUT_FD, bytes + received, unsigned(wanted)));
  if (got <= 0) {
    ended = 1;  // the end of input, or a read that fails: nothing more will come
    return;
  }
  received += got;
}

// Keeps the bytes read but not yet looked at, one by one, as lines. They are kept where they
// were read or earlier (never more bytes are kept than are looked at), so no room is needed.
// With `searchLine` given, it stops at the first line that arrived during the search, takes
// it and returns 1; the bytes after it are looked at by the next call.
int InputQueue::keepUnseen(char* searchLine) {
  while (unseen < received) {
    const char byte = bytes[unseen++];
    if (endsInput(byte)) {
      ended = 1;
      unseen = received;
      return 0;
    }
    if (DROPS_CARRIAGE_RETURN_BEFORE_NEWLINE) {
      if (carriageReturnHeld && byte != '\n') keepByte('\r');
      carriageReturnHeld = byte == '\r';
      if (carriageReturnHeld) continue;
    }
    const int lineStart = lastLineStart();
    keepByte(byte);
    if (byte == '\n' && searchLine != nullptr && lineStart >= statusLoopLength) {
      takeLine(lineStart, searchLine);
      return 1;
    }
  }
  return 0;
}

// A line keeps its first LINE_SIZE - 1 characters and its newline. A byte added to the line
// that the status loop's bytes end inside belongs to that line.
void InputQueue::keepByte(char byte) {
  const int lineStart = lastLineStart();
  if (byte == '\n') {
    bytes[length++] = byte;
    lastLineLength = 0;
    wholeLines++;
  } else if (lastLineLength < LINE_SIZE - 1) {
    bytes[length++] = byte;
    lastLineLength++;
  } else {
    return;
  }
  if (lineStart < statusLoopLength) statusLoopLength = length;
}

// Takes the whole line that begins at `start` out of the queue. A line of LINE_SIZE - 1
// characters has no room for its newline in `line`, which then ends without one.
void InputQueue::takeLine(int start, char* line) {
  const char* newline = static_cast<const char*>(memchr(bytes + start, '\n', size_t(length - start)));
  const int size = int(newline - (bytes + start)) + 1;
  const int copied = size < LINE_SIZE - 1 ? size : LINE_SIZE - 1;
  memcpy(line, bytes + start, size_t(copied));
  line[copied] = '\0';
  memmove(bytes + start, bytes + start + size, size_t(received - start - size));
  length -= size;
  unseen -= size;
  received -= size;
  wholeLines--;
}
