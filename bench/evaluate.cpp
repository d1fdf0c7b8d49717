// Static evaluation speed: evaluations per second over a fixed set of positions,
// the positions two plies (legal moves) after each of a few openings, middle
// games and endings. The positions change from call to call as they do in a
// search. The walk is timed with and without the evaluations, each the best
// of a few rounds against the noise of a busy machine; the difference is the
// evaluations' own time.
//   bench_evaluate [passes]   walks over the whole set per round (default 100)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/Board.h"
#include "board/Tables.h"
#include "search/Evaluator.h"

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P1B2/4K3/5b2/8 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
};

struct Walk {
  long long positions;
  long long checksum;
};

// Visits every position `depth` legal moves ahead, evaluating it when asked.
void walk(int depth, bool evaluate, Walk& result) {
  if (depth == 0) {
    result.positions++;
    if (evaluate) result.checksum += Eval.evaluate();
    return;
  }
  Move moves[MAX_MOVES];
  Move* const end = B.getMoveList(moves);
  for (Move* m = moves; m != end; m++) {
    const UNDO undo = B.doMove(*m);
    if (B.legalPosition()) walk(depth - 1, evaluate, result);
    B.undoMove(*m, undo);
  }
}

const int ROUNDS = 7;

// The shortest of the rounds' times; result holds the last round's counts.
double timedPasses(int passes, bool evaluate, Walk& result) {
  double best = 1e30;
  for (int round = 0; round < ROUNDS; round++) {
    result = {0, 0};
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; pass++) {
      for (const char* fen : POSITIONS) {
        B.setupBoard(fen);
        walk(2, evaluate, result);
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 100;
  if (passes <= 0) {
    std::printf("usage: bench_evaluate [passes]\n");
    return 1;
  }
  precalculateBitboards();

  Walk plain = {0, 0}, evaluated = {0, 0};
  const double walkSeconds = timedPasses(passes, false, plain);
  const double totalSeconds = timedPasses(passes, true, evaluated);
  const double evalSeconds = totalSeconds - walkSeconds;
  std::printf("positions %lld (%d passes over %lld)\n", evaluated.positions, passes,
              evaluated.positions / passes);
  std::printf("best of %d rounds: walk alone %.3f s, walk with evaluations %.3f s\n", ROUNDS, walkSeconds,
              totalSeconds);
  std::printf("evaluations per second %.0f (%.1f ns each, checksum %lld)\n",
              evalSeconds > 0 ? evaluated.positions / evalSeconds : 0.0,
              evalSeconds > 0 ? 1e9 * evalSeconds / evaluated.positions : 0.0, evaluated.checksum);
  return 0;
}
