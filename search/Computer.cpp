#include "search/Computer.h"

Computer C;
short BestMoveCache;

// One selection step: the best-scored entry of start..end-1 is swapped to
// start. Ties go to the earliest entry; scores of -SCORE_INF never move.
void Computer::popBestMove(MOVESCORE* list, int start, int end) {
  int best = -SCORE_INF;
  int chosen = start;
  for (int i = start; i < end; i++) {
    if (list[i].score > best) {
      best = list[i].score;
      chosen = i;
    }
  }
  if (chosen != start) {
    MOVESCORE swapped = list[start];
    list[start] = list[chosen];
    list[chosen] = swapped;
  }
}
