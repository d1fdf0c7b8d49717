#include "frontend/Opening.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "board/Board.h"
#include "frontend/Files.h"

Opening O;

namespace {

int readWord(FILE* file, long offset, uint32_t* word) {
  return fseek(file, offset, SEEK_SET) == 0 && fread(word, sizeof *word, 1, file) == 1;
}

// The book is read without a buffer: every lookup reads the file as it is now, also after a
// book maker has rewritten it.
FILE* openBookFile() {
  FILE* book = openRegularFile(BOOK_FILE_NAME, "rb");
  if (book) setvbuf(book, nullptr, _IONBF, 0);
  return book;
}

}  // namespace

void Opening::readOpenings() {
  bookFile = openBookFile();
  printf(bookFile ? "Loading binary openingbook!\n" : "Could not find binary openingbook!\n");
}

void Opening::freeOpenings() {
  if (bookFile) fclose(bookFile);
  bookFile = nullptr;
}

int Opening::replaceBook(const char* newBook) {
  const bool wasOpen = bookFile != nullptr;
  freeOpenings();  // Windows replaces no file that is open
  std::error_code failed;
  std::filesystem::rename(newBook, BOOK_FILE_NAME, failed);  // replaces an existing book
  if (wasOpen) bookFile = openBookFile();
  return !failed;
}

void Opening::initOpenings() {}

// Reads the bucket at 4 x indexEntry into recordBuffer; returns the records actually read.
// A count that cannot be read, or a negative one, gives no records; a bucket cut short by
// the end of the file gives the records that are there.
int Opening::readBucket(uint32_t indexEntry) {
  const uint64_t offset = uint64_t(indexEntry) * 4;
  uint32_t countWord = 0;
  if (offset > BOOK_LARGEST_BUCKET_OFFSET || !readWord(bookFile, long(offset), &countWord)) return 0;
  int count = int32_t(countWord);
  if (count > BOOK_READ_LIMIT) {
    printf("to many bookmoves! %i %i\n", count, int32_t(indexEntry));
    count = BOOK_READ_LIMIT;
  }
  if (count <= 0) return 0;
  return int(fread(recordBuffer, sizeof(OPMOVE), size_t(count), bookFile));
}

int Opening::getOpeningMove(unsigned long long key, OPMOVE* out, int capacity) {
  if (!bookFile) {
    printf("no book found\n");
    return 0;
  }
  uint32_t indexEntry = 0;
  if (!readWord(bookFile, 4L * bookBucketOf(key), &indexEntry)) indexEntry = 0;
  const int read = indexEntry ? readBucket(indexEntry) : 0;
  int found = 0;
  for (int i = 0; i < read && found < capacity; i++) {
    if (keyOf(recordBuffer[i]) == key) out[found++] = recordBuffer[i];
  }
  printf("Book moves: %d\n", found);
  return found;
}

#if BRENVALOR_TEXT_BOOK_CONVERTER

char BOOK[1024] = "openings.bk";

namespace {

const int POSITION_LINE_SIZE = 100;  // 99 characters and the terminator
const int MOVE_LINE_SIZE = 200;      // 199 characters and the terminator

const BookAllocationCheck TABLE_CHECK = {"book.cpp:56", "void Opening::bk2bin()", "Book2 != __null"};
const BookAllocationCheck MOVES_CHECK = {"book.cpp:100", "void Opening::bk2bin()", "O->moves!=__null"};

// A position line ends at its first character outside the printable range (the line end).
void cutPositionLine(char* line) {
  for (char* c = line; *c; c++) {
    const unsigned char code = static_cast<unsigned char>(*c);
    if (code < 32 || code > 127) {
      *c = '\0';
      return;
    }
  }
}

void appendTextRecord(uint64_t key, int move, uint32_t weight) {
  BookBucket& bucket = Book2[bookBucketOf(key)];
  growBookBucket(bucket, MOVES_CHECK, nullptr);
  bucket.moves[bucket.count++] = {keyLowOf(key), keyHighOf(key), int16_t(move), int16_t(weight & 0xFFFF), 0, 0};
}

int squareAt(const char* text) { return (text[0] - 'a') + 8 * ('8' - text[1]); }

int promotionOf(char letter) {
  switch (letter) {
    case 'q': return 1;
    case 'r': return 2;
    case 'b': return 3;
    case 'n': return 4;
    default: return 0;
  }
}

// Reads one entry, e2e4(60) or e7e8q(5), at `text` and appends its record. Returns the
// text after the entry's ")", or null when the line's text ends inside the entry, which
// is then dropped with the rest of the line.
const char* readEntry(const char* text, uint64_t key) {
  if (strnlen(text, 5) < 5) return nullptr;
  int move = squareAt(text) + 64 * squareAt(text + 2);
  text += 4;
  if (*text != '(') move += 4096 * promotionOf(*text++);
  if (*text++ == '\0') return nullptr;  // the character taken as the "("
  uint32_t weight = 0;
  for (; *text != ')'; text++) {
    if (*text == '\0') return nullptr;
    weight = weight * 10 + uint32_t(*text - '0');
  }
  appendTextRecord(key, move, weight);
  return text + 1;
}

void readMoveLine(const char* text, uint64_t key) {
  for (;;) {
    while (*text == ' ') text++;
    if (*text == '\n' || *text == '\0') return;
    text = readEntry(text, key);
    if (!text || *text == '\n' || *text == '\0') return;
    text++;  // whatever follows an entry's ")" is passed over
  }
}

}  // namespace

void Opening::bk2bin() {
  FILE* text = fopen(BOOK, "r");
  if (!text) {
    printf("Could not find openingbook %s!\n", BOOK);
    return;
  }
  printf("Loading openingbook %s!\n", BOOK);
  allocateBook2(TABLE_CHECK);

  char position[POSITION_LINE_SIZE];
  char moves[MOVE_LINE_SIZE];
  while (fgets(position, POSITION_LINE_SIZE, text)) {
    cutPositionLine(position);
    if (strstr(position, "END") || !fgets(moves, MOVE_LINE_SIZE, text)) break;
    B.setupBoard(position);
    readMoveLine(moves, B.getKey());
    if (feof(text)) break;
  }
  fclose(text);

  FILE* book = createBookFile();
  if (!book) {
    releaseBook2();
    return;
  }
  uint64_t offset = uint64_t(BOOK_INDEX_BYTES);
  for (int k = 0; k < BOOK_BUCKETS; k++) {
    BookBucket& bucket = Book2[k];
    if (bucket.count > 0) writeBookBucket(book, bucket, bucket.moves, bucket.count, offset);
  }
  const int indexWritten = writeBookIndex(book);
  releaseBook2();
  finishBookFile(book, indexWritten);
}

#endif
