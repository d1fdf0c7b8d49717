#pragma once
#include <cstdint>

// The piece code of a FEN piece letter (upper case White, lower case Black), 0 for any other character.
int8_t charToPiece(char c);
