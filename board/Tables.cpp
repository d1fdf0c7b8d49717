#include "board/Tables.h"

const int RR90[64] = {};
const int IRR90[64] = {};
const int RU45[64] = {};
const int RD45[64] = {};
int IRU45[64];
int IRD45[64];
const int DiagonalUpStart[64] = {};
const int DiagonalDownStart[64] = {};
const int DiagonalLengthUp[64] = {};
const int DiagonalLengthDown[64] = {};
const int PromotedPiece[5] = {0, 5, 2, 4, 3};
int16_t Score[14][64];
Bitboard RowMask255[64][256];
Bitboard ColumnMask255[64][256];
Bitboard DiagonalUpMask255[64][256];
Bitboard DiagonalDownMask255[64][256];
Bitboard DiagonalUpMask[64];
Bitboard DiagonalDownMask[64];
int DiagonalUpMobility[64][256];
int DiagonalDownMobility[64][256];
Bitboard KnightMask[64];
Bitboard KingMask[64];
Bitboard WhitePawnAttackMask[64];
Bitboard BlackPawnAttackMask[64];
Bitboard MRR90[64];
Bitboard MRU45[64];
Bitboard MRD45[64];
Bitboard MIRR90[64];
Bitboard MIRU45[64];
Bitboard MIRD45[64];
Bitboard CastleMask[16];
Bitboard FullColumn[8];
Bitboard Near[64];
Bitboard WFreePawn[64];
Bitboard BFreePawn[64];
Bitboard WConnectedPawn[64];
Bitboard BConnectedPawn[64];
Bitboard WhiteSquares;
Bitboard BlackSquares;

void precalculateBitboards() {}
