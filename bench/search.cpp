// Search benchmark: fixed positions searched by iterative deepening to fixed
// depths, with fresh transposition tables for each, reporting the nodes
// (full-width and quiescence), the time and the nodes per second.
#include <chrono>
#include <cstdio>

#include "board/Board.h"
#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/Parser.h"
#include "frontend/Settings.h"
#include "search/Computer.h"
#include "search/Game.h"

namespace {

struct BenchPosition {
  const char* name;
  const char* fen;
  int plies;  // the last iteration searched
};

const BenchPosition POSITIONS[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"middlegame", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", 6},
    {"rook ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10},
};

}  // namespace

int main() {
  precalculateBitboards();
  HASHSIZE = DEFAULT_HASHSIZE;
  P.forceMode = 1;  // the input poll reads nothing
  long long totalNodes = 0;
  double totalSeconds = 0;
  for (const BenchPosition& position : POSITIONS) {
    H.initHash();
    B.setupBoard(position.fen);
    G.computerSide = B.getSide();
    C.ponderMode = 1;  // no deadline: only the depth ends the search
    C.initialize();
    auto started = std::chrono::steady_clock::now();
    for (int depth = 0; depth <= position.plies * ONE_PLY && !G.stopSearch; depth += ONE_PLY)
      C.iterativeDepth(depth);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long long nodes = C.nodes + C.qNodes;
    printf("%-12s %2d plies %12lld nodes %8.3f s %10.0f nodes/s\n", position.name, position.plies, nodes, seconds,
           nodes / seconds);
    totalNodes += nodes;
    totalSeconds += seconds;
  }
  printf("%-12s          %12lld nodes %8.3f s %10.0f nodes/s\n", "total", totalNodes, totalSeconds,
         totalNodes / totalSeconds);
  H.freeHash();
  return 0;
}
