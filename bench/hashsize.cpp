// Transposition-table size benchmark: for each hash size exponent, the time of the tables'
// start-up (allocation and the first ageing, as the program's set-up does) beside the time a
// plain take-up of as many bytes needs, the nodes per second of a game's first search right
// after the start-up, the time of the "new" command, of the ageing after an engine move and
// of makebook over generated games, and the node counts of a fixed search that starts on
// freshly set-up, aged tables.
//   bench_hashsize          exponents 12, 16, 20 and 21
//   bench_hashsize <n>...   the given exponents, 0 to 21
// A size whose two tables do not fit in the memory available is skipped.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/HashTable.h"
#include "board/Tables.h"
#include "frontend/Engine.h"
#include "frontend/Parser.h"
#include "frontend/Settings.h"
#include "search/Bvtime.h"
#include "search/Computer.h"
#include "search/Game.h"

namespace fs = std::filesystem;

namespace {

const int DEFAULT_EXPONENTS[] = {12, 16, 20, 21};
const int LARGEST_EXPONENT = 21;  // the largest tables the engine makes
const int NEW_COMMANDS = 20;
const int BOOK_GAMES = 3000;
const int GAME_PLIES = 40;
const char* const MAKEBOOK_COMMAND = "makebook 1 40 0\n";  // every move of the first 40 plies
const int SEARCH_PLIES = 6;
const char* const REPLY_MOVES[] = {"D2D4", "D7D5"};  // played between the two searches
const char* const FIRST_GAME_MOVE = "E2E4";  // the timed search finds the reply to it
const int TIMED_SEARCH_MS = 4000;
const size_t PAGE_BYTES = 4096;

struct Row {
  int exponent;
  double tableMegabytes;
  bool skipped;
  double takeUpSeconds, startUpSeconds, firstSearchNodesPerSecond, newSeconds, ageingSeconds, makebookSeconds;
  long long firstNodes, secondNodes;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// MemAvailable of /proc/meminfo in bytes; 0 where the system does not tell.
double availableBytes() {
  FILE* meminfo = fopen("/proc/meminfo", "r");
  if (!meminfo) return 0;
  char line[256];
  double kilobytes = 0;
  while (fgets(line, sizeof line, meminfo))
    if (sscanf(line, "MemAvailable: %lf kB", &kilobytes) == 1) break;
  fclose(meminfo);
  return kilobytes * 1024;
}

void appendSquare(std::string& text, int square) {
  text += char('a' + square % 8);
  text += char('8' - square / 8);
}

// The move as the SAN reader takes it: pieces with their full from square (Ng1f3, Ng1xf3),
// pawns as e4, exd5 and e8=Q, castling as O-O and O-O-O.
std::string sanText(Move move) {
  const int from = moveFrom(move), to = moveTo(move), promotion = movePromotion(move);
  const int piece = abs(B.pieceOnBoard(from));
  const int fileStep = abs(from % 8 - to % 8);
  if (piece == KING && fileStep == 2) return to % 8 == 6 ? "O-O" : "O-O-O";
  std::string text;
  if (piece == PAWN) {
    if (fileStep != 0) {
      text += char('a' + from % 8);
      text += 'x';
    }
    appendSquare(text, to);
    if (promotion) {
      text += '=';
      text += " QRBN"[promotion];
    }
    return text;
  }
  text += " PRNBQK"[piece];
  appendSquare(text, from);
  if (B.pieceOnBoard(to) != EMPTY) text += 'x';
  appendSquare(text, to);
  return text;
}

std::vector<Move> legalMoves() {
  Move moves[MAX_MOVES];
  Move* const end = B.getMoveList(moves);
  std::vector<Move> legal;
  for (Move* m = moves; m != end; m++) {
    const UNDO undo = B.doMove(*m);
    if (B.legalPosition()) legal.push_back(*m);
    B.undoMove(*m, undo);
  }
  return legal;
}

// Games of random legal moves from the start position, the same games on every run.
void writeRandomGames(const char* fileName) {
  FILE* pgn = fopen(fileName, "w");
  if (!pgn) {
    fprintf(stderr, "cannot write %s\n", fileName);
    exit(EXIT_FAILURE);
  }
  std::mt19937 random(12345);
  for (int game = 0; game < BOOK_GAMES; game++) {
    fprintf(pgn, "[Event \"random game %d\"]\n[Result \"*\"]\n\n", game + 1);
    B.setupBoard(START_POSITION);
    for (int ply = 0; ply < GAME_PLIES; ply++) {
      const std::vector<Move> legal = legalMoves();
      if (legal.empty()) break;
      const Move move = legal[random() % legal.size()];
      if (ply % 2 == 0) fprintf(pgn, "%d. ", ply / 2 + 1);
      fprintf(pgn, "%s ", sanText(move).c_str());
      B.doMove(move);
    }
    fprintf(pgn, "*\n\n");
  }
  fclose(pgn);
}

// What any set-up that holds the tables must pay at least: getting that much memory and
// writing one byte in every page of it. Negative when the memory cannot be had.
double plainTakeUpSeconds(size_t bytes) {
  const auto start = std::chrono::steady_clock::now();
  volatile char* block = static_cast<volatile char*>(malloc(bytes));
  if (!block) return -1;
  for (size_t offset = 0; offset < bytes; offset += PAGE_BYTES) block[offset] = 1;
  free(const_cast<char*>(block));
  return secondsSince(start);
}

// A game's first search on the tables just set up: the reply to 1. e4, for as long as the
// engine's clock gives it; the nodes per second it reached.
double firstSearchNodesPerSecond() {
  P.parseInput("new\n");
  P.parseMove(FIRST_GAME_MOVE);
  P.forceMode = 1;  // the input poll reads nothing
  G.computerSide = B.getSide();
  C.ponderMode = 0;
  C.initialize();
  timer.deadline = timer.startMs + TIMED_SEARCH_MS;
  for (int depth = 0; depth <= MAX_ITERATION_DEPTH && !G.stopSearch; depth += ONE_PLY) C.iterativeDepth(depth);
  const int milliseconds = timer.getFinalTime();
  return (C.nodes + C.qNodes) * 1000.0 / (milliseconds > 0 ? milliseconds : 1);
}

// Iterative deepening to a fixed depth with no deadline; the nodes of both searches.
long long searchNodes() {
  P.forceMode = 1;  // the input poll reads nothing ("new" cleared the flag)
  G.computerSide = B.getSide();
  C.ponderMode = 1;
  C.initialize();
  for (int depth = 0; depth <= SEARCH_PLIES * ONE_PLY && !G.stopSearch; depth += ONE_PLY) C.iterativeDepth(depth);
  return C.nodes + C.qNodes;
}

Row measure(int exponent) {
  Row row = {};
  row.exponent = exponent;
  HASHSIZE = exponent;
  const double tableBytes = 2.0 * double(int64_t(1) << (exponent + 5)) * sizeof(HASHENTRY);
  row.tableMegabytes = tableBytes / (1 << 20);
  const double available = availableBytes();
  row.skipped = available > 0 && tableBytes > available;
  if (row.skipped) return row;

  row.takeUpSeconds = plainTakeUpSeconds(size_t(tableBytes));
  auto start = std::chrono::steady_clock::now();
  H.initHash();
  H.spoilTable();
  row.startUpSeconds = secondsSince(start);
  row.firstSearchNodesPerSecond = firstSearchNodesPerSecond();

  // The other figures start again from fresh tables, so their searches do not find the timed one's.
  H.freeHash();
  H.initHash();
  H.spoilTable();
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < NEW_COMMANDS; i++) P.parseInput("new\n");
  row.newSeconds = secondsSince(start) / NEW_COMMANDS;

  row.firstNodes = searchNodes();
  start = std::chrono::steady_clock::now();
  H.spoilTable();
  row.ageingSeconds = secondsSince(start);
  for (const char* move : REPLY_MOVES) P.parseMove(move);
  row.secondNodes = searchNodes();

  start = std::chrono::steady_clock::now();
  P.parseInput(MAKEBOOK_COMMAND);
  row.makebookSeconds = secondsSince(start);

  H.freeHash();
  return row;
}

void printRow(const Row& row) {
  if (row.skipped) {
    printf("%4d %9.0f  skipped: not enough memory\n", row.exponent, row.tableMegabytes);
    return;
  }
  const double ms = 1000;
  printf("%4d %9.0f %10.0f %11.3f %11.0f %9.3f %15.3f %11.6f %11.3f %12lld %12lld\n", row.exponent,
         row.tableMegabytes, row.takeUpSeconds * ms, row.startUpSeconds * ms, row.firstSearchNodesPerSecond / 1000,
         row.newSeconds * ms, (row.startUpSeconds + NEW_COMMANDS * row.newSeconds) * ms, row.ageingSeconds * ms,
         row.makebookSeconds, row.firstNodes, row.secondNodes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> exponents(std::begin(DEFAULT_EXPONENTS), std::end(DEFAULT_EXPONENTS));
  if (argc > 1) {
    exponents.clear();
    for (int arg = 1; arg < argc; arg++) exponents.push_back(atoi(argv[arg]));
  }
  for (int exponent : exponents) {
    if (exponent < 0 || exponent > LARGEST_EXPONENT) {
      fprintf(stderr, "usage: bench_hashsize [exponent 0 to %d]...\n", LARGEST_EXPONENT);
      return 2;
    }
  }
  precalculateBitboards();
  Xboard = 1;  // "new" prints no board

  // makebook reads "openings.pgn" and writes "openings.bin" in the working directory.
  const fs::path home = fs::current_path();
  const fs::path workDirectory =
      fs::temp_directory_path() / ("brenvalor-bench-hashsize-" + std::to_string(std::random_device()()));
  fs::create_directories(workDirectory);
  fs::current_path(workDirectory);
  writeRandomGames("openings.pgn");

  std::vector<Row> rows;
  for (int exponent : exponents) rows.push_back(measure(exponent));
  fs::current_path(home);
  fs::remove_all(workDirectory);

  printf("\ntake-up: getting the tables' bytes and writing one byte in every 4 KB page; first search:\n"
         "the reply to 1. e4 for %d ms right after the start-up; %d games of %d plies for makebook;\n"
         "new: the mean of %d; nodes: %d plies from the start position, then (after the ageing) %d plies\n"
         "after 1. d4 d5\n",
         TIMED_SEARCH_MS, BOOK_GAMES, GAME_PLIES, NEW_COMMANDS, SEARCH_PLIES, SEARCH_PLIES);
  printf("hash  table MB take-up ms start-up ms first kN/s    new ms start+20 new ms   ageing ms  makebook s"
         "  nodes first nodes second\n");
  for (const Row& row : rows) printRow(row);
  return 0;
}
