#pragma once

// Death tests of the allocation checks make the next large allocation fail by capping the
// process's address space. Only systems with <sys/resource.h> can do that; the tests that
// need it are built where HAVE_ADDRESS_SPACE_LIMIT is defined.

#include <cstdint>
#include <cstdio>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define HAVE_ADDRESS_SPACE_LIMIT 1

// Caps this process's address space at its current size plus `extra` bytes.
inline void limitAddressSpace(uint64_t extra) {
  unsigned long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm) {
    if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
    fclose(statm);
  }
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t(pages) * 4096 + extra;
  setrlimit(RLIMIT_AS, &limit);
}
#endif
