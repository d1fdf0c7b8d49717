// Static evaluation speed: evaluations per second over a fixed set of positions.
//   bench_evaluate [calls]   calls per position (default 2000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/Board.h"
#include "board/Tables.h"
#include "search/Evaluator.h"

namespace {

// Openings, middle games with bishops, rooks and passed pawns, and endings.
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

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 2000000;
  if (calls <= 0) {
    std::printf("usage: bench_evaluate [calls per position]\n");
    return 1;
  }
  precalculateBitboards();

  long long checksum = 0;
  long long total = 0;
  double totalSeconds = 0;
  for (const char* fen : POSITIONS) {
    B.setupBoard(fen);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; i++) checksum += Eval.evaluate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%6d  %12.0f evaluations per second  %s\n", Eval.evaluate(), calls / seconds, fen);
    total += calls;
    totalSeconds += seconds;
  }
  std::printf("total %lld evaluations in %.3f s: %.0f evaluations per second (checksum %lld)\n", total,
              totalSeconds, total / totalSeconds, checksum);
  return 0;
}
