#include "board/HashTable.h"

HashTable H;

uint64_t HashTable::rand64() { return 0; }
void HashTable::initHash() {}
int HashTable::updateHash(uint64_t, int, int16_t, int16_t, int, int) { return 0; }
void HashTable::spoilTable() {}
void HashTable::freeHash() {}
