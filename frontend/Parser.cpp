#include "frontend/Parser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstring>

#include "board/Board.h"
#include "frontend/Engine.h"
#include "frontend/Platform.h"
#include "search/Game.h"

Parser P;
char words[WORD_SLOTS][WORD_SIZE];

static bool isBlank(char c) { return c == ' '; }
static bool endsLine(char c) { return c == '\0' || c == '\n'; }

int Parser::countWords(const char* text) {
  int count = 0;
  bool inWord = false;
  for (const char* c = text; *c != '\0'; c++) {
    if (*c == '\n') continue;  // a newline neither begins nor ends a word
    if (isBlank(*c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      count++;
    }
  }
  return count;
}

void Parser::getWords(const char* text, int count) {
  memset(words, 0, sizeof words);
  const char* c = text;
  for (int slot = 0; slot < count && slot < WORD_SLOTS; slot++) {
    while (isBlank(*c)) c++;
    int length = 0;
    while (!endsLine(*c) && !isBlank(*c)) {
      if (length < WORD_SIZE - 1) words[slot][length++] = *c;
      c++;
    }
  }
}

void Parser::upperCase(char* text) {
  for (char* c = text; *c != '\0'; c++) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
}

// A number too large for an int reads as the largest int.
int Parser::str2int(const char* text) {
  long long value = 0;
  for (const char* c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return 0;
    value = 10 * value + (*c - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(value);
}

static int announceProtocol() {
  Xboard = 1;
  signal(SIGINT, SIG_IGN);
  printf("feature playother=1 colors=0 usermove=1 setboard=1 done=0\n");
  printf("feature myname=\"Brenvalor v%s\" ping=1\n", VERSION_TEXT);
  return Waiting;
}

// A new game from the start position; the engine plays Black and waits.
static int startNewGame() {
  B.setupBoard(START_POSITION);
  if (!Xboard) B.printBoard();
  G.initializeGame();
  P.retractLimit = 0;
  G.setComputerSide(BLACK);
  P.forceMode = 0;
  return Waiting;
}

// Takes the last recorded move back; the engine gets the colour of the side
// that made it. Moves recorded before the board's last set-up from FEN belong
// to another position and are not taken back.
static int retractOne(const char* failure) {
  Move move;
  UNDO undo;
  if (G.moveCount <= P.retractLimit || !G.retractMove(&move, &undo)) {
    printf("%s\n", failure);
    return 0;
  }
  G.setComputerSide(1 - B.getSide());
  B.undoMove(move, undo);
  return 1;
}

static const char* const UNDO_FAILED = "Unable to Undo this move";

// The position text starts after the keyword and one blank, and ends at the newline.
static void setBoardFromLine(const char* line) {
  char fen[LINE_SIZE] = "";
  const size_t skipped = strlen("SETBOARD ");
  if (strcspn(line, "\n") > skipped) {
    const char* text = line + skipped;
    const size_t length = std::min(strcspn(text, "\n"), sizeof fen - 1);
    memcpy(fen, text, length);
    fen[length] = '\0';
  }
  B.setupBoard(fen);
  P.retractLimit = G.moveCount;
}

static void setLevel(int count) {
  if (count > 1) G.setLevelMove(P.str2int(words[1]));
  if (count > 2) G.setLevelTime(P.str2int(words[2]));
  if (count > 3) G.setLevelExtra(P.str2int(words[3]));
}

// A whole number written in digits, as the book makers take their numbers.
static int isWholeNumber(const char* word) { return word[0] != '\0' && word[strspn(word, "0123456789")] == '\0'; }

// The games and plies of a book maker's line, and its weight when it is given, are whole numbers.
static int bookMakerWordsFit() {
  return isWholeNumber(words[1]) && isWholeNumber(words[2]) && (words[3][0] == '\0' || isWholeNumber(words[3]));
}

// Builds "openings.bin" from "openings.pgn"; winOnly keeps only the winners' moves. A missing
// weight counts 0; a line whose numbers do not fit is refused, and nothing is read or written.
// The game record keeps the plies of the last game read, which are not the board's.
static int makeBook(int winOnly) {
  static char pgnFile[] = "openings.pgn";
  if (!bookMakerWordsFit()) {
    printf("Usage: %s <games> <plies> [<weight>], each a whole number in digits; nothing done\n",
           winOnly ? "makewinbook" : "makebook");
    return Waiting;
  }
  P.parsePGN(pgnFile, P.str2int(words[1]), 0, P.str2int(words[2]), P.str2int(words[3]), winOnly);
  B.setupBoard(START_POSITION);
  P.retractLimit = G.moveCount;
  return Waiting;
}

// The engine is in play, on the given side.
static void enterPlay(int side) {
  P.forceMode = 0;
  G.idle = 0;
  G.takeSide(side);
}

// The engine stops playing; moves entered now are only recorded.
static int leavePlay() {
  P.forceMode = 1;
  G.idle = 1;
  return Waiting;
}

// A move accepted outside force mode puts the engine in play, and it moves.
static int answerUserMove(int accepted) {
  if (!accepted || P.forceMode) return Waiting;
  G.idle = 0;
  return Thinking;
}

int Parser::parseInput(const char* line) {
  const int count = countWords(line);
  if (count > WORD_SLOTS) return Waiting;
  getWords(line, count);
  char keyword[WORD_SIZE];
  strcpy(keyword, words[0]);
  upperCase(keyword);
  auto is = [&keyword](const char* name) { return strcmp(keyword, name) == 0; };

  if (is("QUIT")) return Quit;
  if (is("NEW")) return startNewGame();
  if (is("UNDO")) {
    retractOne(UNDO_FAILED);
    return Waiting;
  }
  if (is("REMOVE")) {
    if (retractOne("Unable to Retract these moves")) retractOne(UNDO_FAILED);
    return Waiting;
  }
  if (is("FORCE")) return leavePlay();
  if (is("PING")) {
    printf("pong %s\n", words[1]);
    return Waiting;
  }
  if (is("SETBOARD")) {
    setBoardFromLine(line);
    return Waiting;
  }
  if (is("HARD")) {
    Ponder = 1;
    return Waiting;
  }
  if (is("EASY")) {
    Ponder = 0;
    return Waiting;
  }
  if (is("XBOARD")) return announceProtocol();
  if (is("GO")) {
    enterPlay(B.getSide());
    return Thinking;
  }
  if (is("?")) {
    printf("Error '?' in main parse input!\n");
    return Waiting;
  }
  if (is("PLAYOTHER")) {
    enterPlay(1 - B.getSide());
    return Waiting;
  }
  if (is("TIME")) {
    G.engineClock = str2int(words[1]);
    G.clocksSent = 1;
    return Waiting;
  }
  if (is("OTIM")) {
    G.opponentClock = str2int(words[1]);
    G.clocksSent = 1;
    return Waiting;
  }
  if (is("LEVEL")) {
    setLevel(count);
    return Waiting;
  }
  if (is("COMPUTER") || is("PROTOVER") || is("ACCEPTED") || is("RANDOM")) return Waiting;
  if (is("DRAW")) {
    G.drawOffered = 1;
    return Waiting;
  }
  if (is("RESULT")) return leavePlay();
  if (is("MAKEBOOK")) return makeBook(0);
  if (is("MAKEWINBOOK")) return makeBook(1);
  if (is("USERMOVE")) {
    char move[WORD_SIZE];
    strcpy(move, words[1]);
    upperCase(move);
    return answerUserMove(parseMove(move));
  }
  if (is("SANMOVE")) return answerUserMove(parseSanMove(words[1]));
  printf("Unknown Command: %s\n", line);
  return Waiting;
}
