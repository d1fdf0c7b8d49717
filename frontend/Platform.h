#pragma once

// Everything that differs between the Linux and the Windows build of the engine,
// apart from the input poll's two bodies in frontend/InputPoll.cpp, the opening of
// a table file in search/Tablebase.cpp and the huge pages of the transposition tables
// in board/HashTable.cpp.
//
// Differences that need no code of ours:
// - The runtime's rand yields 0 to RAND_MAX: 32767 in the Windows build (msvcrt),
//   2147483647 in the Linux build; the weighted book choice draws from that range.
// - The Windows runtime reads standard input and the settings file in text mode,
//   so a carriage return before a newline never reaches the program there.

#include <cstdio>
#include <cstring>
#include <unistd.h>  // read, write, close, dup, dup2 on descriptors: in both runtimes

#ifdef _WIN32
// ===== Windows build =====
#include <fcntl.h>

// Version text of the "feature myname" line.
const char* const VERSION_TEXT = "1.13";

// The text book converter is left out of the Windows program.
#define BRENVALOR_TEXT_BOOK_CONVERTER 0

// Nodes per second for the node-rate line, truncated toward zero; the elapsed time
// is scaled with a single-precision constant, so the last digit can differ from
// the Linux figure.
inline int nodeRate(long long nodes, int milliseconds) {
  return static_cast<int>(nodes / ((milliseconds + 1) * 0.001f));
}

// An anonymous pipe on two descriptors in text mode, as the runtime gives standard
// input; used by the tests that feed the engine's standard input.
inline int openPipe(int fds[2]) { return _pipe(fds, 65536, _O_TEXT); }

// Characters that separate the directories of the tablebase directory list
// (no ':', which belongs to drive letters).
const char* const TABLEBASE_PATH_SEPARATORS = ",;";

// The bytes that the buffered standard input has taken off the descriptor and the status
// loop has not read yet: their count, and where they begin. Read from msvcrt's own stream.
#if !defined(__MSVCRT__) || defined(_UCRT)
#error "the Windows build reads the standard-input stream of msvcrt (mingw-w64's default runtime); UCRT and other runtimes are not supported"
#endif
inline size_t unreadInput(const char** unread) {
  *unread = stdin->_ptr;
  return stdin->_cnt > 0 ? size_t(stdin->_cnt) : 0;
}

#else
// ===== Linux build =====

const char* const VERSION_TEXT = "1.13b";

#define BRENVALOR_TEXT_BOOK_CONVERTER 1

inline int nodeRate(long long nodes, int milliseconds) {
  return static_cast<int>(nodes / ((milliseconds + 1) / 1000.0));
}

inline int openPipe(int fds[2]) { return pipe(fds); }

const char* const TABLEBASE_PATH_SEPARATORS = ",;:";

// Read from glibc's own stream.
#ifndef __GLIBC__
#error "the Linux build reads the standard-input stream of glibc; musl and other C libraries are not supported"
#endif
inline size_t unreadInput(const char** unread) {
  *unread = stdin->_IO_read_ptr;
  return stdin->_IO_read_ptr < stdin->_IO_read_end ? size_t(stdin->_IO_read_end - stdin->_IO_read_ptr) : 0;
}

#endif

// 1 when the buffered standard input holds a whole line that the status loop has not read yet.
inline int inputLineBuffered() {
  const char* unread;
  const size_t count = unreadInput(&unread);
  return count > 0 && memchr(unread, '\n', count) != nullptr;
}

// 1 when the buffered standard input ends inside a line: the rest of that line is the next
// thing on the descriptor.
inline int inputLineBegunInBuffer() {
  const char* unread;
  const size_t count = unreadInput(&unread);
  return count > 0 && unread[count - 1] != '\n';
}

// 1 when the buffered standard input holds any byte that the status loop has not read yet.
inline int inputBuffered() {
  const char* unread;
  return unreadInput(&unread) > 0;
}
