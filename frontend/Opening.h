#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/Platform.h"

// The binary opening book "openings.bin", little-endian:
//   bytes 0 .. 131071: the bucket index, 32768 u32 entries; entry k holds the byte offset
//                      of bucket k divided by 4, or 0 when the book has no bucket k;
//   from byte 131072:  the buckets in increasing k, each a u32 record count followed by
//                      that many OPMOVE records.
// A position with key K belongs to bucket K >> 49, the key's top 15 bits.

// One book record: the file's record, the book makers' record and the lookup's result.
struct OPMOVE {
  uint32_t keyLow;   // low half of the key of the position before the move
  uint32_t keyHigh;  // high half of the key
  int16_t move;      // the move code
  int16_t weight;    // relative frequency for the weighted choice
  int16_t reserved;  // always 0
  int16_t score;     // the book maker's result of the first game that reached it; never read
};
static_assert(sizeof(OPMOVE) == 16, "a book record is 16 bytes in the file");

const char* const BOOK_FILE_NAME = "openings.bin";
// A book maker writes the new book here and then puts it in place of the book.
const char* const BOOK_TEMPORARY_NAME = "openings.bin.tmp";
const int BOOK_BUCKETS = 32768;
const int BOOK_BUCKET_SHIFT = 49;
const long BOOK_INDEX_BYTES = 4L * BOOK_BUCKETS;  // where the first bucket starts
const int BOOK_READ_LIMIT = 2000;                 // records of one bucket that a lookup reads
const int BOOK_CHOICE_LIMIT = 300;                // records the book choice chooses among
// The index holds offsets divided by 4, and a lookup multiplies them back as a signed
// 32-bit value: no bucket starts further into the book than this.
const uint64_t BOOK_LARGEST_BUCKET_OFFSET = 0x7FFFFFFC;

inline int bookBucketOf(uint64_t key) { return int(key >> BOOK_BUCKET_SHIFT); }
inline uint32_t keyLowOf(uint64_t key) { return uint32_t(key); }
inline uint32_t keyHighOf(uint64_t key) { return uint32_t(key >> 32); }
inline uint64_t keyOf(const OPMOVE& record) { return uint64_t(record.keyHigh) << 32 | record.keyLow; }

// One bucket of the book makers' table: its records in the order they were made.
struct BookBucket {
  int count;           // records in the bucket
  uint32_t fileIndex;  // the bucket's byte offset in the book divided by 4; 0 until written
  OPMOVE* moves;       // the records
  int* played;         // parallel to moves: games that played the record's move in its position
};

// The book makers' table of BOOK_BUCKETS buckets; allocated only while a maker runs.
extern BookBucket* Book2;

// A book maker's allocation check: what the program reports when memory runs out.
struct BookAllocationCheck {
  const char* place;      // source file and line, "parser.cpp:800"
  const char* function;   // the maker's signature
  const char* condition;  // the check that failed
};

// The book makers' table, shared by the PGN book maker and the text book converter.
// An allocation that fails stops the program with the check's diagnostic on standard error.
void allocateBook2(const BookAllocationCheck& check);
void releaseBook2();
// Grows a bucket's records (and its play counts when `playedCheck` is given) by one entry.
void growBookBucket(BookBucket& bucket, const BookAllocationCheck& movesCheck,
                    const BookAllocationCheck* playedCheck);
// A book maker writes its book in three steps, so that a book is never lost half written:
// createBookFile, writeBookBucket for each bucket and writeBookIndex into the temporary file,
// then finishBookFile, which puts it in place of "openings.bin".
//
// Creates the temporary book file and places it at the first bucket, reporting either way;
// null when it cannot be created or placed.
FILE* createBookFile();
// Writes a bucket's count word and records at the book's current end, `position` bytes from
// its start, and sets its index entry. A bucket that would start beyond the offsets that
// the index can hold is left out. Then releases the bucket's records.
void writeBookBucket(FILE* book, BookBucket& bucket, const OPMOVE* records, int count, uint64_t& position);
// Writes the index entries of the written buckets; 0 when a seek failed.
int writeBookIndex(FILE* book);
// Closes the temporary book file and, when every write, seek (`seeksDone`) and the close
// succeeded, puts it in place of "openings.bin" (Opening::replaceBook): 1. Otherwise removes
// it, says so and returns 0: "openings.bin" is left as it was.
int finishBookFile(FILE* book, int seeksDone);

// The open book file and its lookup.
class Opening {
 public:
  FILE* bookFile;                          // the book opened at set-up, or null
  OPMOVE recordBuffer[BOOK_READ_LIMIT];    // the records of the bucket read last

  void readOpenings();
  void freeOpenings();
  // Puts the file `newBook` in place of "openings.bin"; 1 on success. A book that was open is
  // closed for it (Windows replaces no open file) and opened again, on the new book when the
  // replacement succeeded; a book missing at set-up stays missing.
  int replaceBook(const char* newBook);
  // Copies the records of the position with this key, in file order, to out; at most
  // `capacity` of them. Returns how many were copied.
  int getOpeningMove(unsigned long long key, OPMOVE* out, int capacity);
  void initOpenings();
#if BRENVALOR_TEXT_BOOK_CONVERTER
  // Converts the text book named by BOOK into "openings.bin".
  void bk2bin();
#endif

 private:
  int readBucket(uint32_t indexEntry);
};

extern Opening O;

#if BRENVALOR_TEXT_BOOK_CONVERTER
extern char BOOK[1024];  // the text book's file name
#endif
