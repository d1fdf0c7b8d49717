#include <cstdio>

#include "board/Board.h"
#include "frontend/Settings.h"

// The bridge to the endgame tablebases. No tablebase probing code is linked
// into this program yet, so no table is ever found: the start-up reports that
// and the searcher gets 0 as the largest number of men, so it never probes.
int Board::InitializeTB() {
  printf("Checking for Tablebase Files\n");
  printf("No Tablebases found in %s\n", VAR_TB_DIR);
  return 0;
}

int Board::EGTBProbe(int, int*) { return 0; }
