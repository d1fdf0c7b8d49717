#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/Engine.h"
#include "frontend/InputQueue.h"
#include "frontend/Parser.h"
#include "frontend/Platform.h"
#include "search/Game.h"

// The flags that the input poll reads and sets, as in a game in xboard mode with the engine in
// play: no force flag, no ponder search, no draw offered; the input queue empty, its input not ended.
inline void resetPollFlags() {
  Xboard = 1;
  Input.open();
  P.forceMode = 0;
  G.pondering = 0;
  G.idle = 0;
  G.drawOffered = 0;
}

// A pipe on standard input (descriptor 0), for the tests that write what a GUI would
// send while the engine searches, or what a user answers to the book maker. The
// Windows input poll keeps the standard-input handle of its first call in xboard mode,
// so a suite that polls installs one pipe for all its tests (SetUpTestSuite /
// TearDownTestSuite) and each test leaves it empty.
class InputPollPipe {
 public:
  void install() {
    int fds[2];
    ASSERT_EQ(0, openPipe(fds));
    savedInput = dup(0);
    ASSERT_EQ(0, dup2(fds[0], 0));
    close(fds[0]);
    writeEnd = fds[1];
    Input.open();
  }

  // Puts the saved standard input back.
  void restore() {
    endInput();
    dup2(savedInput, 0);
    close(savedInput);
    Input.open();
  }

  // Writes text to the engine's standard input.
  void send(const std::string& text) {
    ASSERT_EQ(static_cast<int>(text.size()),
              write(writeEnd, text.data(), static_cast<unsigned>(text.size())));
  }

  // Closes the writing end: the engine's standard input ends after what was sent.
  void endInput() {
    if (writeEnd >= 0) close(writeEnd);
    writeEnd = -1;
  }

  bool open() const { return writeEnd >= 0; }

 private:
  int savedInput = -1;
  int writeEnd = -1;
};
