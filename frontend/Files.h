#pragma once

#include <cstdio>

// Opening the files that the engine reads: the settings file, the opening book, the PGN file
// and the table files. A name that is no regular file (a directory, a FIFO, a device) is
// taken for a missing file; the open never waits for a FIFO's writer.

// Opens the regular file at path for reading in `mode` ("r" or "rb"); null when there is none.
FILE* openRegularFile(const char* path, const char* mode);

// Opens the regular file at path for reading as text, passing over a UTF-8 byte-order mark at
// its start, which editors on Windows write; null when there is none.
FILE* openTextFile(const char* path);
