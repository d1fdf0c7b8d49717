#pragma once
#include <cstdint>

// MT19937 Mersenne Twister with the reference initialisation. The engine's Zobrist keys
// are drawn from it with a fixed seed, so they are the same in every run and on every platform.
void init_genrand(uint32_t s);
void init_by_array(const uint32_t init_key[], int key_length);
uint32_t genrand_int32();
uint64_t genrand_int64();  // first output low half, second output high half
void init_mersenne();      // seeds with the key {0x123, 0x234, 0x345, 0x456}
