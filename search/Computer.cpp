#include "search/Computer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/Board.h"
#include "board/HashTable.h"
#include "frontend/Opening.h"
#include "frontend/Parser.h"
#include "frontend/Platform.h"
#include "search/Bvtime.h"
#include "search/Evaluator.h"
#include "search/Game.h"

Computer C;
Move BestMoveCache;

namespace {

const int NULL_MOVE_REDUCTION = 48;
const int VERIFY_REDUCTION = 32;  // also the reduction of internal iterative deepening
const int IID_MIN_DEPTH = 32;     // internal iterative deepening only above this depth
const int SINGLE_MOVE_EXTENSION = 12;
const int CHECK_EXTENSION = 8;
const int MATE_THREAT_EXTENSION = 6;
const int NULL_MOVE_MIN_MEN = 3;  // no null move with this many men or fewer
const int POLL_MASK = 0x8FF;      // clock and input are polled when nodes & POLL_MASK is 0
const int QUIESCENCE_PLY = 1024;  // a ply beyond the ordering slots: no PV or killer move
const int OFFER_DRAW_SCORE = -301;  // the engine accepts a draw at this score or below

}  // namespace

// A draw always counts against the engine.
int Computer::drawScore() {
  return G.computerSide == B.getSide() ? -DRAW_SCORE : DRAW_SCORE;
}

// 1 when the endgame tables give the position a score (a draw as the draw score).
int Computer::tablebaseProbe(int ply, int* score) {
  if (__builtin_popcountll(B.Occupied) > tbMen || !B.EGTBProbe(ply, score)) return 0;
  if (*score == 0) *score = drawScore();
  return 1;
}

// Looks the position up in the transposition table. The entry's move becomes
// the hash move whatever its depth; an entry at least minDepth deep narrows the
// window or decides the node: then 1 with the score in *score.
int Computer::probeTable(int minDepth, int ply, int* alpha, int* beta, Move* hashMove, int* score) {
  HASHENTRY* entry = H.probeHash(B.getSide(), B.getKey());
  if (!entry) return 0;
  hashHits++;
  *hashMove = entry->move;
  int s = entry->score;
  if (s > MATE_BOUND) s = SCORE_MATE - ply;
  else if (s < -MATE_BOUND) s = ply - SCORE_MATE;
  if (entry->depth < minDepth) return 0;
  *score = s;
  switch (H.getType(entry->flags)) {
    case HASH_EXACT:
      return 1;
    case HASH_UPPER:
      if (s <= *alpha) return 1;
      if (s < *beta) *beta = s;
      return 0;
    case HASH_LOWER:
      if (s >= *beta) return 1;
      if (s > *alpha) *alpha = s;
      return 0;
  }
  return 0;
}

// Stores the node's result; 1 when the table accepted it.
int Computer::storeScore(int score, Move move, int type, int depth) {
  if (!H.updateHash(B.getKey(), B.getSide(), score, move, type, depth)) return 0;
  hashStores++;
  return 1;
}

// 1 when the search is to stop. At a polling point of the node count it stops when
// its deadline has passed (ignored while pondering), or else when the input poll
// asks it to; between polling points only an earlier stop counts.
int Computer::stopRequested(long long nodeCount) {
  if (G.stopSearch) return 1;
  if ((nodeCount & POLL_MASK) != 0) return 0;
  if ((timer.outOfTime() && !ponderMode) || P.CheckUserInput()) G.stopSearch = 1;
  return G.stopSearch;
}

// Counts a cut-off by how many moves had raised the node's best score.
void Computer::countCut(int raises) {
  if (raises == 1) firstCuts++;
  else if (raises == 2) secondCuts++;
  else laterCuts++;
}

int Computer::computeScore(int alpha, int beta, int depth, int ply, int nullDepth) {
  nodes++;
  if (ply == 1 ? B.checkDraw() : B.checkHalfDraw()) return drawScore();
  if (depth < 1) return computeQuiescenceScore(alpha, beta, ply, B.inCheck());

  int score;
  if (tablebaseProbe(ply, &score)) return score;
  Move hashMove = 0;
  if (probeTable(depth, ply, &alpha, &beta, &hashMove, &score)) return score;

  if (stopRequested(nodes)) return -alpha;

  int inCheck = B.inCheck();
  int mateThreat = 0;
  if (!inCheck && ply > 1 && nullDepth <= 0 && Eval.numAllPieces(B.getSide()) > NULL_MOVE_MIN_MEN) {
    nullDepth++;
    UNDO undo = B.doNullMove();
    int s = -computeScore(-beta, -beta + 1, depth - NULL_MOVE_REDUCTION, ply + 1, nullDepth);
    B.undoNullMove(undo);
    if (G.stopSearch) return -alpha;
    if (abs(s) > MATE_BOUND) {
      mateThreats++;
      mateThreat = 1;
    }
    if (s >= beta) {
      // Verify the fail-high with a reduced search of the same position.
      int v = computeScore(beta - 1, beta, depth - VERIFY_REDUCTION, ply + 1, nullDepth);
      if (G.stopSearch) return -alpha;
      if (v >= beta) {
        storeScore(v, BestMoveCache, HASH_LOWER, depth);
        return v;
      }
    }
  }

  if (!hashMove && nullDepth == 0 && depth > IID_MIN_DEPTH) {
    int v = computeScore(alpha, beta, depth - VERIFY_REDUCTION, ply + 2, 0);
    if (v <= alpha) computeScore(-SCORE_INF, alpha + 1, depth - VERIFY_REDUCTION, ply + 2, 0);
    hashMove = BestMoveCache;
  }

  BestMoveCache = 0;
  int best = -SCORE_INF;
  Move bestMove = 0;
  Move moves[MAX_MOVES];
  Move* end = inCheck ? B.getOutOfCheck(moves) : B.getMoveList(moves);
  if (hashMove) hashMoveNodes++;
  else plainNodes++;
  MOVESCORE list[MAX_MOVES];
  int n = Eval.scoreMoves(moves, end, list, ply, hashMove, &history);

  if (n == 1) {
    extension = SINGLE_MOVE_EXTENSION;
  } else {
    extension = inCheck ? CHECK_EXTENSION : 0;
    if (mateThreat) extension += MATE_THREAT_EXTENSION;
  }
  depth += extension;

  int pvFound = 0;
  int raises = 1;
  int legal = 0;
  for (int i = 0; i < n; i++) {
    popBestMove(list, i, n);
    Move move = list[i].move;
    UNDO undo = B.doMove(move);
    if (!B.legalPosition()) {
      B.undoMove(move, undo);
      continue;
    }
    int s;
    if (legal == 0) {
      s = -computeScore(-beta, -alpha, depth - ONE_PLY, ply + 1, 0);
    } else {
      s = -computeScore(-alpha - 1, -alpha, depth - ONE_PLY, ply + 1, 0);
      if (s > alpha && s < beta) s = -computeScore(-beta, -s, depth - ONE_PLY, ply + 1, 0);
    }
    legal++;
    B.undoMove(move, undo);
    if (G.stopSearch) return -alpha;
    if (s <= best) continue;
    best = s;
    bestMove = move;
    if (s >= beta) {
      countCut(raises);
      BestMoveCache = bestMove;
      Eval.recordKiller(ply, bestMove);
      int& value = history.value[moveFrom(bestMove)][moveTo(bestMove)];
      value = value > INT_MAX - depth ? INT_MAX : value + depth;  // a long ponder search cannot overflow it
      if (value > history.max) history.max = value;
      storeScore(best, bestMove, HASH_LOWER, depth);
      return best;
    }
    if (s > alpha) {
      pvFound = 1;
      Eval.recordPv(ply, move);
      alpha = s;
    }
    if (raises < 3) raises++;
  }

  BestMoveCache = bestMove;
  if (legal == 0) best = inCheck ? ply - SCORE_MATE : drawScore();
  if (pvFound) return best;  // exact scores are not stored
  if (!storeScore(best, 0, HASH_UPPER, depth)) {
    // Refused again for the same reason; an entry of this position without a
    // move still takes the best move.
    storeScore(best, bestMove, HASH_EXACT, depth);
  }
  return best;
}

int Computer::computeQuiescenceScore(int alpha, int beta, int ply, int checkBits) {
  qNodes++;
  int score;
  if (tablebaseProbe(ply, &score)) return score;
  if (B.checkDraw()) return drawScore();
  Move hashMove = 0;
  if (probeTable(0, ply, &alpha, &beta, &hashMove, &score)) return score;
  // A quiescence subtree can be huge (positions with many queens), so it polls too.
  if (stopRequested(qNodes)) return alpha;

  int inCheck = B.inCheck();
  int best = -SCORE_INF;
  if (!inCheck) {
    best = Eval.evaluate();  // stand pat
    if (best > alpha) {
      if (best >= beta) return best;
      alpha = best;
    }
  }

  Move moves[MAX_MOVES];
  Move* end;
  if (inCheck) {
    end = B.getOutOfCheck(moves);
  } else if ((checkBits & 1) && !(checkBits & qFullWidthMask)) {
    // The first node after a check evasion looks at every move, once per line.
    end = B.getMoveList(moves);
    checkBits <<= 1;
  } else {
    end = B.getCaptureList(moves);
  }
  if (hashMove) hashMoveNodes++;
  MOVESCORE list[MAX_MOVES];
  int n = Eval.scoreMoves(moves, end, list, QUIESCENCE_PLY, hashMove, &history);

  int childBits = checkBits | inCheck;
  int raises = 1;
  for (int i = 0; i < n; i++) {
    popBestMove(list, i, n);
    Move move = list[i].move;
    UNDO undo = B.doMove(move);
    int s = -SCORE_INF;
    if (B.legalPosition()) {
      s = -computeQuiescenceScore(-alpha - 1, -alpha, ply + 1, childBits);
      if (s > alpha && s < beta) s = -computeQuiescenceScore(-beta, -s, ply + 1, childBits);
    }
    B.undoMove(move, undo);
    if (G.stopSearch) return alpha;
    if (s <= best) continue;
    best = s;
    if (s > alpha) alpha = s;
    if (s >= beta) {
      countCut(raises);
      return best;
    }
    if (raises < 3) raises++;
  }
  if (best == -SCORE_INF) return ply - SCORE_MATE;  // in check with no legal evasion
  return best;
}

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

void Computer::initialize() {
  G.stopSearch = 0;
  offerDraw = 0;
  BestMoveCache = 0;
  qFullWidthMask = 2;
  memset(Eval.pv, 0, sizeof Eval.pv);
  memset(Eval.killer, 0, sizeof Eval.killer);
  for (MOVESCORE& entry : rootMoves) entry = {0, -SCORE_INF};
  timer.initTime();
  hashHits = hashStores = hashMoveNodes = nodes = qNodes = 0;
  firstCuts = secondCuts = laterCuts = mateThreats = 0;
  Eval.hashMoveHits = 0;
  memset(&history, 0, sizeof history);
}

// The principal variation: the PV slots from the root up to the first empty one,
// each move followed by a blank, and the line end.
void Computer::printPv() {
  for (int ply = 0; ply < PLY_SLOTS && Eval.pv[ply]; ply++) {
    P.printMove(Eval.pv[ply]);
    printf(" ");
  }
  printf("\n");
}

Move Computer::iterativeDepth(int depth) {
  nodes++;
  if (depth == 0) {
    Move moves[MAX_MOVES];
    Move* end = B.getMoveList(moves);
    rootMoveCount = Eval.scoreMoves(moves, end, rootMoves, 0, 0, &history);
  }

  int best = -SCORE_INF;
  int alpha = -SCORE_INF;
  int legal = 0;     // legal root moves whose search began
  int scored = 0;    // legal root moves whose search ran to its end
  int examined = 0;  // root entries whose search ran to its end, illegal ones included
  for (int i = 0; i < rootMoveCount; i++) {
    if (G.stopSearch || P.CheckUserInput()) {
      G.stopSearch = 1;
      break;
    }
    popBestMove(rootMoves, i, rootMoveCount);
    Move move = rootMoves[i].move;
    UNDO undo = B.doMove(move);
    int isLegal = B.legalPosition();
    int s = -SCORE_INF;
    if (isLegal) {
      if (best > alpha) alpha = best;
      if (legal == 0) {
        s = -computeScore(-SCORE_INF, -alpha, depth, 1, 0);
      } else {
        s = -computeScore(-alpha - 1, -alpha, depth, 1, 0);
        if (s > alpha && s < SCORE_INF) s = -computeScore(-SCORE_INF, -s, depth, 1, 0);
      }
      legal++;
    }
    B.undoMove(move, undo);
    if (G.stopSearch) break;  // this move's search was cut off: its score is not kept
    rootMoves[i].score = s;
    examined = i + 1;
    if (!isLegal) continue;
    scored++;
    if (s > best) {
      best = s;
      Eval.pv[0] = move;
    }
  }

  int t = timer.getFinalTime();
  Move result;
  if (depth == 0 && scored == 0) {
    // Every root move is illegal, or the search was stopped before it had scored
    // one: then the first legal move stands in, without a score.
    result = firstLegalMove();
    if (!result) {
      printf("%d %d %d %lld", 0, best, t / 10, nodes + qNodes);
      printPv();
      return 0;
    }
    Eval.pv[0] = result;
  } else {
    // Illegal entries score -SCORE_INF and every legal one more, so the selection
    // takes a legal move.
    popBestMove(rootMoves, 0, examined);
    best = rootMoves[0].score;
    result = rootMoves[0].move;
  }

  if (G.drawOffered && depth > 4 && best != -SCORE_INF) offerDraw = best <= OFFER_DRAW_SCORE;
  printf("%d %d %d %lld ", depth / ONE_PLY, best, t / 10, nodes + qNodes);
  printPv();

  if (legal == 1) G.stopSearch = 1;          // a single legal reply needs no deeper search
  if (abs(best) > MATE_BOUND) G.stopSearch = 1;  // a mate was found, for either side
  return result;
}

// The first legal move of the side to move in generation order, 0 when it has none.
Move Computer::firstLegalMove() {
  Move moves[MAX_MOVES];
  Move* end = B.getMoveList(moves);
  for (Move* m = moves; m < end; m++) {
    UNDO undo = B.doMove(*m);
    int legal = B.legalPosition();
    B.undoMove(*m, undo);
    if (legal) return *m;
  }
  return 0;
}

int Computer::computeMove() {
  initialize();
  ponderMode = 0;
  // A book move ends the game as a searched one does: the status loop then gives the result.
  if (bookMove()) return !B.checkDraw() && firstLegalMove() != 0;
  G.bookMisses++;

  Move move = 0;
  for (int depth = 0;; depth += ONE_PLY) {
    move = iterativeDepth(depth);
    if (!move) return 0;
    if (P.forceMode) return 1;
    if (depth + ONE_PLY > MAX_ITERATION_DEPTH || G.stopSearch) break;
  }

  UNDO undo = B.doMove(move);
  G.logMove(move, undo);
  if (offerDraw == 1) printf("offer draw\n");
  G.drawOffered = 0;
  printf("move ");
  P.printMove(move);
  printf("\n");
  if (B.checkDraw()) return 0;

  int t = timer.getFinalTime();
  printf("NPS: %d\n", nodeRate(nodes + qNodes, t < 0 ? 0 : t));
  H.spoilTable();
  return firstLegalMove() != 0;  // 0 when the opponent is mated or stalemated
}

void Computer::ponderMove() {
  printf("pondering");
  ponderMode = 1;
  initialize();
  for (int depth = 0;; depth += ONE_PLY) {
    Move move = iterativeDepth(depth);
    if (!move || depth + ONE_PLY > MAX_ITERATION_DEPTH || G.stopSearch) break;
  }
}

// Plays a move of the opening book, chosen at random with probability proportional to
// its weight, while fewer than four searches have followed the last book move.
int Computer::bookMove() {
  if (G.bookMisses > 3) return 0;
  OPMOVE records[BOOK_CHOICE_LIMIT];
  const int count = O.getOpeningMove(B.getKey(), records, BOOK_CHOICE_LIMIT);
  if (count == 0) return 0;
  int total = 0;
  for (int i = 0; i < count; i++) total += records[i].weight;
  if (total == 0) return 0;
  // The runtime's rand range differs between the builds (see frontend/Platform.h).
  const int drawn = rand() % total;
  int sum = 0;
  const OPMOVE* chosen = nullptr;
  for (int i = 0; i < count && !chosen; i++) {
    sum += records[i].weight;
    if (drawn < sum) chosen = &records[i];
  }
  if (!chosen || !P.parseBookMove(chosen->move)) return 0;
  printf("move ");
  P.printMove(chosen->move);
  printf("\n");
  G.bookMisses = 0;
  return 1;
}
