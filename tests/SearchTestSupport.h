#pragma once
// The fixture of the tests that run the searcher on whole positions: tables ready, an empty
// pipe on standard input for the whole suite (so the input poll finds no line), and per test
// a game past the opening with the engine in play, no tablebases and empty hash tables.
#include <gtest/gtest.h>

#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/Engine.h"
#include "frontend/Parser.h"
#include "search/Computer.h"
#include "search/Game.h"
#include "tests/InputPollPipe.h"

namespace searchtest {

class SearchTestBase : public ::testing::Test {
 protected:
  // Centiseconds on both clocks: a budget of (1140 - 500) / 32 = 20 cs, 200 ms.
  static const int SHORT_CLOCK = 1140;

  static inline InputPollPipe input;

  static void SetUpTestSuite() {
    precalculateBitboards();
    input.install();
  }

  static void TearDownTestSuite() {
    H.freeHash();
    input.restore();
  }

  void SetUp() override {
    resetPollFlags();
    G.moveCount = 0;
    G.bookMisses = 4;  // past the opening: the book is not consulted
    G.levelMoves = 0;
    G.levelIncrement = 0;
    G.engineClock = SHORT_CLOCK;
    G.opponentClock = SHORT_CLOCK;
    C.tbMen = 0;
    H.initHash();  // empty tables for every test
  }
};

}  // namespace searchtest
