#include "board/Board.h"

Board B;
