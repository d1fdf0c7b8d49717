#pragma once

// The searcher: iterative deepening over a principal-variation alpha-beta
// search with a quiescence search, and the lines it writes for the GUI.

// Scores are from the side to move's view, in signed 16 bits.
const int SCORE_INF = 32000;   // infinity; also marks a root move without a score
const int SCORE_MATE = 30000;  // being mated at ply p scores p - SCORE_MATE
const int MATE_BOUND = 29500;  // magnitudes above this are mate scores
const int DRAW_SCORE = 10;     // a draw counts this much against the engine

// Depths are in sixteenths of a ply.
const int ONE_PLY = 16;

const int MOVE_LIST_SIZE = 300;  // room of every move list and ordering list

// One entry of an ordering list: a move code and its ordering score.
struct MOVESCORE {
  short move;
  short score;
};

// The history table of one search: [from][to] bonuses and the largest value.
struct HIST {
  int value[64][64];
  int max;
};

class Computer {
 public:
  int tbMen;           // largest number of men the endgame tables cover, 0 for none
  int offerDraw;       // 1 when the engine answers the opponent's draw offer
  int ponderMode;      // 1 while pondering: the deadline is off
  int hashHits;        // table probes that found an entry
  int hashStores;      // table stores that were accepted
  int hashMoveNodes;   // nodes whose move list had a hash move
  int plainNodes;      // full-width nodes without a hash move
  int nodes;           // full-width nodes, plus one per iteration
  int qNodes;          // quiescence nodes
  int firstCuts;       // cut-offs by the first move that raised the best score
  int secondCuts;      // ... by the second
  int laterCuts;       // ... by a later one
  int mateThreats;     // null-move searches that returned a mate score
  int extension;       // extension of the node most recently set up
  int qFullWidthMask;  // check-history bit marking the full-width quiescence ply as used
  HIST history;
  MOVESCORE rootMoves[MOVE_LIST_SIZE];
  int rootMoveCount;

  int computeMove();
  void ponderMove();
  void initialize();
  short iterativeDepth(int depth);
  int computeScore(int alpha, int beta, int depth, int ply, int nullDepth);
  int computeQuiescenceScore(int alpha, int beta, int ply, int checkBits);
  void popBestMove(MOVESCORE* list, int start, int end);
  int bookMove();
};

// Best move of the node whose move loop finished last.
extern short BestMoveCache;

extern Computer C;
