#pragma once

#include "board/Board.h"

// The searcher: iterative deepening over a principal-variation alpha-beta
// search with a quiescence search, and the lines it writes for the GUI.

// Scores are from the side to move's view, in signed 16 bits.
const int SCORE_INF = 32000;   // infinity; also marks a root move without a score
const int SCORE_MATE = 30000;  // being mated at ply p scores p - SCORE_MATE
const int MATE_BOUND = 29500;  // magnitudes above this are mate scores
const int DRAW_SCORE = 10;     // a draw counts this much against the engine

// Depths are in sixteenths of a ply.
const int ONE_PLY = 16;
const int MAX_ITERATION_DEPTH = 1023;  // no iteration deeper than this is started (1008 is the last)

// One entry of an ordering list: a move code and its ordering score.
struct MOVESCORE {
  Move move;
  short score;
};

// The history table of one search: [from][to] bonuses and the largest value.
struct HIST {
  int value[64][64];
  int max;
};

// The node counters are 64 bits wide so that a long ponder search cannot
// overflow them.
class Computer {
 public:
  int tbMen;                // largest number of men the endgame tables cover, 0 for none
  int offerDraw;            // 1 when the engine answers the opponent's draw offer
  int ponderMode;           // 1 while pondering: the deadline is off
  long long hashHits;       // table probes that found an entry
  long long hashStores;     // table stores that were accepted
  long long hashMoveNodes;  // nodes whose move list had a hash move
  long long plainNodes;     // full-width nodes without a hash move
  long long nodes;          // full-width nodes, plus one per iteration
  long long qNodes;         // quiescence nodes
  long long firstCuts;      // cut-offs by the first move that raised the best score
  long long secondCuts;     // ... by the second
  long long laterCuts;      // ... by a later one
  long long mateThreats;    // null-move searches that returned a mate score
  int extension;            // extension of the node most recently set up
  int qFullWidthMask;       // check-history bit marking the full-width quiescence ply as used
  HIST history;
  MOVESCORE rootMoves[MAX_MOVES];
  int rootMoveCount;

  // Plays the engine's move: 1 while the game goes on, 0 when it is over.
  int computeMove();
  // Searches the position with the opponent to move until input arrives.
  void ponderMove();
  // The per-search reset.
  void initialize();
  // One iteration of the root search; the best root move, 0 for none legal.
  Move iterativeDepth(int depth);
  int computeScore(int alpha, int beta, int depth, int ply, int nullDepth);
  int computeQuiescenceScore(int alpha, int beta, int ply, int checkBits);
  // One selection step: the best entry of start..end-1 is swapped to start.
  void popBestMove(MOVESCORE* list, int start, int end);
  // Plays and prints a book move: 1 when it did, 0 when the engine must search.
  int bookMove();

 private:
  int drawScore();
  int tablebaseProbe(int ply, int* score);
  int probeTable(int minDepth, int ply, int* alpha, int* beta, Move* hashMove, int* score);
  int storeScore(int score, Move move, int type, int depth);
  void countCut(int raises);
  void printPv();
  int stopRequested(long long nodeCount);
  Move firstLegalMove();
};

// Best move of the node whose move loop finished last.
extern Move BestMoveCache;

extern Computer C;
