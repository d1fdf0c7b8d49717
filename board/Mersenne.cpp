/*
 * Produces a fixed, repeatable stream of pseudo-random 32- and 64-bit words from one 624-word
 * state that every function here shares. Seeding fills that state, either from a single word or
 * from a key array. Then regenerate reworks the whole state once per 624 draws, and each draw
 * scrambles one state word. A draw made before any seeding seeds with the default word first.
 */
#include "board/Mersenne.h"

namespace {

const int N = 624;                   // words of state
const int M = 397;                   // middle offset
const uint32_t MATRIX_A = 0x9908B0DFU;
const uint32_t UPPER_MASK = 0x80000000U;
const uint32_t LOWER_MASK = 0x7FFFFFFFU;
const uint32_t DEFAULT_SEED = 5489U;
const uint32_t ARRAY_SEED = 19650218U;

uint32_t mt[N];
int mti = N + 1;  // N + 1: never seeded

uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & UPPER_MASK) | (lower & LOWER_MASK);
  return far ^ (y >> 1) ^ ((y & 1U) ? MATRIX_A : 0U);
}

void regenerate() {
  // Indices wrap modulo N, so the last words mix with front words already renewed in this same
  // pass.
  for (int k = 0; k < N; k++) mt[k] = twist(mt[k], mt[(k + 1) % N], mt[(k + M) % N]);
  mti = 0;
}

}  // namespace

void init_genrand(uint32_t s) {
  mt[0] = s;
  for (mti = 1; mti < N; mti++) mt[mti] = 1812433253U * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + uint32_t(mti);
}

void init_by_array(const uint32_t init_key[], int key_length) {
  init_genrand(ARRAY_SEED);
  int i = 1, j = 0;
  // Runs max(N, key_length) steps, so every state word and every key word is mixed in at least
  // once; a 4-word key gives 624 steps.
  for (int k = N > key_length ? N : key_length; k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + init_key[j] + uint32_t(j);
    i++;
    j++;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i = 1;
    }
    if (j >= key_length) j = 0;
  }
  for (int k = N - 1; k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) - uint32_t(i);
    i++;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i = 1;
    }
  }
  mt[0] = UPPER_MASK;  // non-zero initial state
}

uint32_t genrand_int32() {
  if (mti >= N) {
    if (mti == N + 1) init_genrand(DEFAULT_SEED);
    regenerate();
  }
  uint32_t y = mt[mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680U;
  y ^= (y << 15) & 0xEFC60000U;
  y ^= y >> 18;
  return y;
}

uint64_t genrand_int64() {
  // The first draw becomes the low half; swapping the two draws would change every 64-bit value.
  uint64_t low = genrand_int32();
  uint64_t high = genrand_int32();
  return low | high << 32;
}

void init_mersenne() {
  static const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  init_by_array(key, 4);
}
