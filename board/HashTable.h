#pragma once
#include <cstdint>

// One transposition-table slot.
struct HASHENTRY {
  int16_t move;   // best move, 0 for none
  uint64_t key;   // full key of the position stored here
  int16_t depth;  // sixteenths of a ply; 0 or less means empty
  int16_t score;  // from the side to move's view
  uint8_t flags;  // bits 6-7 bound type, the other bits 0
  uint16_t age;   // the tables' age when the entry was last stored or found
};
static_assert(sizeof(HASHENTRY) == 24, "the age fits in the entry's padding");

// Bound types kept in an entry's flags.
enum { HASH_EXACT = 0, HASH_UPPER = 1, HASH_LOWER = 2 };

// The Zobrist keys and the two transposition tables (one per side to move).
class HashTable {
 public:
  int Size;  // entries per table, a power of two
  int Mask;  // Size - 1, 0 when there are no tables
  uint64_t PieceKeys[64][13];  // [square][piece code + 6]
  uint64_t EnPassantKeys[64];  // [en-passant square]
  uint64_t CastleKeys[16];     // [castling rights]
  HASHENTRY* WhiteTable;
  HASHENTRY* BlackTable;
  uint16_t Age;  // an entry of any other age is old: it gives way to any store

  uint64_t rand64();
  void initHash();  // draws the keys, then allocates both tables from HASHSIZE

  // The entry holding the position, or nullptr. A hit makes the entry young.
  HASHENTRY* probeHash(int side, uint64_t key) {
    HASHENTRY* table = side ? BlackTable : WhiteTable;
    if (!table) return nullptr;
    HASHENTRY* entry = &table[(uint32_t)key & (uint32_t)Mask];
    if (entry->depth <= 0 || entry->key != key) return nullptr;
    entry->age = Age;
    return entry;
  }

  int isOld(const HASHENTRY* entry) const { return entry->age != Age; }

  int getType(uint8_t flags) { return (flags >> BOUND_SHIFT) & BOUND_BITS; }

  // Stores a search result; 1 stored, 0 refused by the replacement rules.
  int updateHash(uint64_t key, int side, int16_t score, int16_t move, int type, int depth);
  void spoilTable();  // marks every entry of both tables old, in constant time
  void freeHash();

  static constexpr int BOUND_SHIFT = 6;  // the bound type's place in the flags
  static constexpr int BOUND_BITS = 3;
};

extern HashTable H;
