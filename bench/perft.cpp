// Perft: counts the leaves of the legal move tree of positions and reports the speed.
//   bench_perft                          the start position to depth 6 and Kiwipete to depth 5
//   bench_perft [divide] <depth> <fen>... each FEN to the depth before it; with divide, also the
//                                        count below every legal root move
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/PerftCount.h"
#include "board/HashTable.h"
#include "board/Tables.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void printMoveText(short move) {
  static const char promotionLetters[] = " qrbn";
  const int from = moveFrom(move), to = moveTo(move), promotion = movePromotion(move);
  printf("%c%c%c%c", 'a' + from % 8, '8' - from / 8, 'a' + to % 8, '8' - to / 8);
  if (promotion) printf("%c", promotionLetters[promotion]);
}

uint64_t divide(int depth) {
  short moves[MAX_MOVES];
  short* const end = B.getMoveList(moves);
  uint64_t total = 0;
  for (short* m = moves; m != end; ++m) {
    const UNDO undo = B.doMove(*m);
    if (B.legalPosition()) {
      const uint64_t leaves = perftCount(B, depth - 1);
      printMoveText(*m);
      printf(" %llu\n", (unsigned long long)leaves);
      total += leaves;
    }
    B.undoMove(*m, undo);
  }
  return total;
}

void runPerft(const char* fen, int depth, bool divideMode) {
  B.setupBoard(fen);
  printf("%s\ndepth %d\n", fen, depth);
  const auto start = std::chrono::steady_clock::now();
  const uint64_t nodes = divideMode ? divide(depth) : perftCount(B, depth);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("nodes %llu\nseconds %.3f\nnodes per second %.0f\n\n", (unsigned long long)nodes, seconds,
         seconds > 0 ? nodes / seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  precalculateBitboards();
  H.initHash();
  int arg = 1;
  const bool divideMode = arg < argc && strcmp(argv[arg], "divide") == 0;
  if (divideMode) ++arg;
  if (arg >= argc) {
    runPerft(START_FEN, 6, divideMode);
    runPerft(KIWIPETE_FEN, 5, divideMode);
    return 0;
  }
  if ((argc - arg) % 2 != 0) {
    fprintf(stderr, "usage: %s [divide] [<depth> <fen>]...\n", argv[0]);
    return 2;
  }
  for (; arg + 1 < argc; arg += 2) runPerft(argv[arg + 1], atoi(argv[arg]), divideMode);
  return 0;
}
