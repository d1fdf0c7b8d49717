#pragma once

// Everything that differs between the Linux and the Windows build of the engine,
// apart from the input poll's two bodies in frontend/InputPoll.cpp, the opening of
// the files read in frontend/Files.cpp and the huge pages of the transposition tables
// in board/HashTable.cpp.
//
// Differences that need no code of ours:
// - The runtime's rand yields 0 to RAND_MAX: 32767 in the Windows build (msvcrt),
//   2147483647 in the Linux build; the weighted book choice draws from that range.
// - The Windows runtime reads the settings file in text mode, so a carriage return
//   before a newline never reaches the program there.

#include <unistd.h>  // read, write, close, dup, dup2 on descriptors: in both runtimes

#ifdef _WIN32
// ===== Windows build =====
#include <fcntl.h>
#include <io.h>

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

// Standard input is read as it comes, byte for byte: the runtime's text mode would wait
// after a carriage return for the byte that follows it. The input queue reads the lines
// by the text mode's rules itself: the carriage return of a CR LF is dropped, and a Ctrl-Z
// ends the input.
inline void readInputAsBytes(int fd) { _setmode(fd, _O_BINARY); }
const int READS_INPUT_AS_TEXT = 1;

// An anonymous pipe on two descriptors, read as the engine reads standard input; used by
// the tests that feed the engine's standard input.
inline int openPipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY); }

// Characters that separate the directories of the tablebase directory list
// (no ':', which belongs to drive letters).
const char* const TABLEBASE_PATH_SEPARATORS = ",;";

#else
// ===== Linux build =====

const char* const VERSION_TEXT = "1.13b";

#define BRENVALOR_TEXT_BOOK_CONVERTER 1

inline int nodeRate(long long nodes, int milliseconds) {
  return static_cast<int>(nodes / ((milliseconds + 1) / 1000.0));
}

// A carriage return is a byte of the line like any other, and no byte ends the input.
inline void readInputAsBytes(int) {}
const int READS_INPUT_AS_TEXT = 0;

inline int openPipe(int fds[2]) { return pipe(fds); }

const char* const TABLEBASE_PATH_SEPARATORS = ",;:";

#endif
