// Table files can pass 2 GB: ask for 64-bit file offsets from the runtime.
#define _FILE_OFFSET_BITS 64

#include "frontend/Files.h"

#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
// The Windows runtime opens no directory, and none of the engine's file names is a device name.
FILE* openRegularFile(const char* path, const char* mode) { return fopen(path, mode); }
#else
// The open does not wait for a FIFO's writer; the descriptor itself is then asked what it is.
FILE* openRegularFile(const char* path, const char* mode) {
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return nullptr;
  struct stat status;
  FILE* file = nullptr;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
    file = fdopen(descriptor, mode);
  if (file == nullptr) close(descriptor);
  return file;
}
#endif

namespace {

const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";  // UTF-8
const size_t BYTE_ORDER_MARK_SIZE = sizeof BYTE_ORDER_MARK - 1;

}  // namespace

FILE* openTextFile(const char* path) {
  FILE* file = openRegularFile(path, "r");
  if (file == nullptr) return nullptr;
  char start[BYTE_ORDER_MARK_SIZE];
  if (fread(start, 1, BYTE_ORDER_MARK_SIZE, file) != BYTE_ORDER_MARK_SIZE ||
      memcmp(start, BYTE_ORDER_MARK, BYTE_ORDER_MARK_SIZE) != 0)
    rewind(file);  // no mark: the text starts at the first byte
  return file;
}
