// The opening book's side of the parser: the check that plays a book move, and the book
// maker that reads games in PGN and writes "openings.bin". Also the book makers' table.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/Board.h"
#include "frontend/Files.h"
#include "frontend/InputQueue.h"
#include "frontend/Opening.h"
#include "frontend/Parser.h"
#include "search/Game.h"

BookBucket* Book2 = nullptr;

// ---------------------------------------------------------------------------------------
// The book makers' table.

namespace {

[[noreturn]] void allocationFailed(const BookAllocationCheck& check) {
  fprintf(stderr, "%s: %s: Assertion `%s' failed.\n", check.place, check.function, check.condition);
  exit(EXIT_FAILURE);
}

template <typename T> void growByOne(T*& entries, int count, const BookAllocationCheck& check) {
  T* grown = static_cast<T*>(realloc(entries, (size_t(count) + 1) * sizeof(T)));
  if (!grown) allocationFailed(check);
  entries = grown;
}

void releaseBucket(BookBucket& bucket) {
  free(bucket.moves);
  free(bucket.played);
  bucket.moves = nullptr;
  bucket.played = nullptr;
}

}  // namespace

void allocateBook2(const BookAllocationCheck& check) {
  Book2 = static_cast<BookBucket*>(calloc(BOOK_BUCKETS, sizeof(BookBucket)));
  if (!Book2) allocationFailed(check);
}

void releaseBook2() {
  if (!Book2) return;
  for (int k = 0; k < BOOK_BUCKETS; k++) releaseBucket(Book2[k]);
  free(Book2);
  Book2 = nullptr;
}

void growBookBucket(BookBucket& bucket, const BookAllocationCheck& movesCheck,
                    const BookAllocationCheck* playedCheck) {
  growByOne(bucket.moves, bucket.count, movesCheck);
  if (playedCheck) growByOne(bucket.played, bucket.count, *playedCheck);
}

FILE* createBookFile() {
  FILE* book = fopen(BOOK_TEMPORARY_NAME, "w+b");
  if (!book) {
    printf("Could not find binary openingbook to write!\n");
    return nullptr;
  }
  printf("Loading binary openingbook to write!\n");
  if (fseek(book, BOOK_INDEX_BYTES, SEEK_SET) != 0) {
    finishBookFile(book, 0);
    return nullptr;
  }
  return book;
}

void writeBookBucket(FILE* book, BookBucket& bucket, const OPMOVE* records, int count, uint64_t& position) {
  if (position <= BOOK_LARGEST_BUCKET_OFFSET) {
    const uint32_t countWord = uint32_t(count);
    bucket.fileIndex = uint32_t(position / 4);
    fwrite(&countWord, sizeof countWord, 1, book);
    fwrite(records, sizeof(OPMOVE), size_t(count), book);
    position += sizeof countWord + sizeof(OPMOVE) * uint64_t(count);
  }
  releaseBucket(bucket);
}

int writeBookIndex(FILE* book) {
  for (int k = 0; k < BOOK_BUCKETS; k++) {
    if (Book2[k].fileIndex == 0) continue;
    if (fseek(book, 4L * k, SEEK_SET) != 0) return 0;
    fwrite(&Book2[k].fileIndex, sizeof Book2[k].fileIndex, 1, book);
  }
  return 1;
}

int finishBookFile(FILE* book, int seeksDone) {
  const int written = seeksDone && !ferror(book);  // a failed write leaves the error indicator set
  const int closed = fclose(book) == 0;             // the last buffered bytes are written here
  if (written && closed && O.replaceBook(BOOK_TEMPORARY_NAME)) return 1;
  remove(BOOK_TEMPORARY_NAME);
  printf("Could not write binary openingbook, %s is left as it was!\n", BOOK_FILE_NAME);
  return 0;
}

// ---------------------------------------------------------------------------------------
// The book-move check.

int Parser::parseBookMove(short move) {
  Move moves[MAX_MOVES];
  Move* end = B.getMoveList(moves);
  const short marked = short(move | MOVE_SPECIAL);
  Move* found = moves;
  while (found < end && *found != move && (isSpecialMove(move) || *found != marked)) found++;
  if (found == end) {
    printf("wrong book move (impossible move): %d\n", move);
    return 0;
  }
  const Move code = *found;
  UNDO undo = B.doMove(code);
  if (!B.legalPosition()) {
    B.undoMove(code, undo);
    printf("wrong book move (illegal move): %d\n", move);
    return 0;
  }
  if (B.checkHalfDraw()) {
    B.undoMove(code, undo);
    printf("wrong book move (leads to draw): %d\n", move);
    return 0;
  }
  G.logMove(code, undo);
  return 1;
}

// ---------------------------------------------------------------------------------------
// The PGN book maker.

namespace {

const int PGN_LINE_SIZE = 512;  // a longer line is read in pieces, each a line of its own
const char* const SKIPPED_PREFIX = "0123456789.-/*$";  // move numbers, results, glyphs
const char* const WHITESPACE = " \t\n\v\f\r";
const int BUCKET_WRITE_LIMIT = 2000;  // records of a bucket that take part in the book
const long long EXAMINED_REPORT = 500000;
const long long CREATED_REPORT = 50000;
const long long WRITTEN_REPORT = 100000;
const int PLAY_REPORT_STEP = 999;  // the play-count line shows 1000, 2000 ...
const int LARGEST_SCORE = 31999;    // a summed score beyond this is not stored

const char* const MAKER = "void Parser::parsePGN(char*, int, int, int, int, int)";
const BookAllocationCheck TABLE_CHECK = {"parser.cpp:800", MAKER, "Book2 != __null"};
const BookAllocationCheck MOVES_CHECK = {"parser.cpp:963", MAKER, "O->moves!=__null"};
const BookAllocationCheck PLAYED_CHECK = {"parser.cpp:964", MAKER, "O->played!=__null"};

// One run of the book maker: the PGN file, the line being read and the counters.
class PgnBookMaker {
 public:
  PgnBookMaker(FILE* pgn, int minPlayed, int minScore, int maxPlies, int minWeight, int winOnly)
      : pgn(pgn), minPlayed(minPlayed), minScore(minScore), maxPlies(maxPlies), minWeight(minWeight),
        winOnly(winOnly) {}

  // Reads the games; 0 when the user answered a refused move with "quit", or gave no answer
  // because the input ended.
  int readGames();
  void writeBook();

 private:
  FILE* pgn;
  const int minPlayed, minScore, maxPlies, minWeight, winOnly;
  char line[PGN_LINE_SIZE] = {};
  const char* rest = line;  // the part of the line whose tokens are not yet taken
  int result = 0;           // the game's result from the view of the side to move
  int plies = 0;            // plies of the current game handled so far
  long long braceDepth = 0, parenthesisDepth = 0;
  long long examined = 0, created = 0, written = 0;
  long long playThreshold = 0;
  int largestBucketShown = 0;

  int readLine();
  int takeToken(char* token);
  void readTag();
  void skipCommentsAndVariations(char* token);
  int recordMove(char* san);
  void countMove(BookBucket& bucket, uint64_t key, short move);
  int writtenRecords(const BookBucket& bucket, OPMOVE* out);
  int keepsARecord();
};

// Reads the next line, or piece of a longer line, into `line`; a last line without a newline
// is a line too. Returns 0, with `line` empty, at the end of the file, and when the read fails
// (the file's error indicator then tells).
int PgnBookMaker::readLine() {
  rest = line;
  if (!fgets(line, PGN_LINE_SIZE, pgn)) {
    line[0] = '\0';
    return 0;
  }
  return 1;
}

// Takes the next whitespace-separated token off the line; 0 when the line has none left.
int PgnBookMaker::takeToken(char* token) {
  rest += strspn(rest, WHITESPACE);
  const size_t length = strcspn(rest, WHITESPACE);
  if (length == 0) return 0;
  memcpy(token, rest, length);
  token[length] = '\0';
  rest += length;
  return 1;
}

// A tag line: only the text between its first two double quotes counts, and only the
// Result and FEN tags do anything.
void PgnBookMaker::readTag() {
  char* open = strchr(line, '"');
  char* close = open ? strchr(open + 1, '"') : nullptr;
  if (!close) return;
  *open = '\0';
  *close = '\0';
  const char* name = line;
  const char* value = open + 1;
  if (strstr(name, "esult")) {
    if (!strcmp(value, "1-0"))
      result = 1;
    else if (!strcmp(value, "0-1"))
      result = -1;
    else if (!strcmp(value, "*") || !strcmp(value, "1/2-1/2"))
      result = 0;
    else
      printf("no valid result: %s\n", value);
    B.setupBoard(START_POSITION);
    G.initializeGame();
    plies = 0;
  } else if (strstr(name, "FEN")) {
    B.setupBoard(value);
    if (B.getSide() == BLACK) result = -result;
    plies = maxPlies;  // a game from a set-up position adds nothing to the book
  }
}

// Skips a comment or variation that starts in `token`, also across lines and nested, until
// both depths are back at 0; the end of the file ends it as well.
void PgnBookMaker::skipCommentsAndVariations(char* token) {
  for (;;) {
    while (char* mark = strpbrk(token, "{}()")) {
      switch (*mark) {
        case '{': braceDepth++; break;
        case '}': braceDepth--; break;
        case '(': parenthesisDepth++; break;
        default: parenthesisDepth--; break;
      }
      *mark = ' ';
    }
    if (braceDepth == 0 && parenthesisDepth == 0) return;
    while (!takeToken(token))
      if (!readLine()) return;
  }
}

// Adds one game's play of `move` in the position with `key` to its bucket.
void PgnBookMaker::countMove(BookBucket& bucket, uint64_t key, short move) {
  for (int i = 0; i < bucket.count; i++) {
    OPMOVE& record = bucket.moves[i];
    if (keyOf(record) != key || record.move != move) continue;
    int& played = bucket.played[i];
    if (played < INT_MAX) played++;
    if (minScore != 0) {
      const int score = record.score + result;
      if (score > LARGEST_SCORE || score < -LARGEST_SCORE)
        printf("Incredible: this is a... Move! %d\n", score);
      else
        record.score = int16_t(score);
    }
    if (played > playThreshold) {
      printf("MxPlay: %lld\n", played + PLAY_REPORT_STEP - 1LL);
      playThreshold = played + (long long)PLAY_REPORT_STEP;
    }
    return;
  }

  if (++created % CREATED_REPORT == 0) printf("Weer 50.000 vars! Precies: %lld\n", created);
  growBookBucket(bucket, MOVES_CHECK, &PLAYED_CHECK);
  if (bucket.count > largestBucketShown) {
    printf("MxVar: %d\n", bucket.count);
    largestBucketShown = bucket.count;
  }
  bucket.moves[bucket.count] = {keyLowOf(key), keyHighOf(key), move, 0, 0, int16_t(result)};
  bucket.played[bucket.count] = 1;
  bucket.count++;
}

// Plays one move of a game and counts it; 0 when the user answered a refusal with "quit", or
// the input ended before an answer.
int PgnBookMaker::recordMove(char* san) {
  if (++examined % EXAMINED_REPORT == 0) printf("Weer 500.000 posses! Precies: %lld\n", examined);
  const uint64_t key = B.getKey();
  BookBucket& bucket = Book2[bookBucketOf(key)];
  P.prepareSan(san);
  const short move = short(P.parseSanMove(san));
  if (move == 0) {
    // The reader has said why; the user may stop the maker here. Nobody answers once the
    // input has ended, and the maker stops as at "quit".
    char answer[LINE_SIZE];
    if (!Input.readLine(answer) || !strcmp(answer, "quit\n")) return 0;
  }
  if (winOnly != 1 || minScore != 0 || result == 1) countMove(bucket, key, move);
  result = -result;
  plies++;
  return 1;
}

int PgnBookMaker::readGames() {
  char token[PGN_LINE_SIZE];
  while (readLine()) {
    const char* first = line + strspn(line, WHITESPACE);
    if (*first == '[') {
      readTag();
      continue;
    }
    while (takeToken(token)) {
      if (strpbrk(token, "{(")) {
        skipCommentsAndVariations(token);
        continue;
      }
      char* san = token + strspn(token, SKIPPED_PREFIX);
      if (*san == '\0' || plies >= maxPlies) continue;
      if (!recordMove(san)) return 0;
    }
  }
  return 1;
}

// The records of a bucket that go into the book, with their weights: of its first 2000
// records, those that pass the play, score and weight thresholds. Returns their number.
int PgnBookMaker::writtenRecords(const BookBucket& bucket, OPMOVE* out) {
  const int retained = bucket.count < BUCKET_WRITE_LIMIT ? bucket.count : BUCKET_WRITE_LIMIT;
  int count = 0;
  for (int i = 0; i < retained; i++) {
    const OPMOVE& record = bucket.moves[i];
    long long norm = 0;
    for (int j = 0; j < retained; j++) {
      if (keyOf(bucket.moves[j]) == keyOf(record)) norm += bucket.played[j];
    }
    const int played = bucket.played[i];
    const long long weight = played * 1000LL / norm;
    if (played < minPlayed || weight < minWeight) continue;
    if (minScore != 0 && record.score * 100 / played < minScore) continue;
    out[count] = record;
    out[count].weight = int16_t(weight);
    count++;
  }
  return count;
}

// 1 when a record of the table goes into the book.
int PgnBookMaker::keepsARecord() {
  OPMOVE records[BUCKET_WRITE_LIMIT];
  for (int k = 0; k < BOOK_BUCKETS; k++)
    if (Book2[k].count > 0 && writtenRecords(Book2[k], records) > 0) return 1;
  return 0;
}

// A book without a position would take the place of the old book for nothing: none is written.
void PgnBookMaker::writeBook() {
  printf("got here!\n");
  if (!keepsARecord()) {
    printf("No positions to write, %s is left as it was!\n", BOOK_FILE_NAME);
    return;
  }
  FILE* book = createBookFile();
  if (!book) return;
  P.bookOutputFile = book;
  OPMOVE records[BUCKET_WRITE_LIMIT];
  uint64_t position = uint64_t(BOOK_INDEX_BYTES);
  for (int k = 0; k < BOOK_BUCKETS; k++) {
    BookBucket& bucket = Book2[k];
    if (bucket.count == 0) continue;
    const int count = writtenRecords(bucket, records);
    writeBookBucket(book, bucket, records, count, position);
    for (int i = 0; i < count; i++)
      if (++written % WRITTEN_REPORT == 0) printf("Weer 100.000! Precies: %lld\n", written);
  }
  const int indexWritten = writeBookIndex(book);
  P.bookOutputFile = nullptr;
  if (finishBookFile(book, indexWritten)) printf("intotaal: %lld posities\n", written);
}

}  // namespace

void Parser::parsePGN(char* fileName, int minPlayed, int minScore, int maxPlies, int minWeight, int winOnly) {
  allocateBook2(TABLE_CHECK);
  FILE* pgn = openTextFile(fileName);
  if (!pgn) {
    printf("Could not find PGN-file %s!\n", fileName);
    releaseBook2();
    return;
  }
  printf("Loading PGN-file %s!\n", fileName);
  PgnBookMaker maker(pgn, minPlayed, minScore, maxPlies, minWeight, winOnly);
  if (maker.readGames()) {
    // A read that failed ended the reading as the end of the file would: no book from it.
    if (ferror(pgn))
      printf("Could not read PGN-file %s!\n", fileName);
    else
      maker.writeBook();
  }
  releaseBook2();
  fclose(pgn);
}
