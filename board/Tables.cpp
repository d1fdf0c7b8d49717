#include "board/Tables.h"

#include <cstdio>

#include "board/Board.h"

// ---------------------------------------------------------------------------------------------
// Fixed tables
// ---------------------------------------------------------------------------------------------

// The square at each bit of the R90 layout: bit 8 * file + k is the square of that file on rank k + 1.
const int RR90[64] = {
  56, 48, 40, 32, 24, 16,  8,  0,
  57, 49, 41, 33, 25, 17,  9,  1,
  58, 50, 42, 34, 26, 18, 10,  2,
  59, 51, 43, 35, 27, 19, 11,  3,
  60, 52, 44, 36, 28, 20, 12,  4,
  61, 53, 45, 37, 29, 21, 13,  5,
  62, 54, 46, 38, 30, 22, 14,  6,
  63, 55, 47, 39, 31, 23, 15,  7,
};

// The bit of each square in the R90 layout: 8 * file + 7 - row.
const int IRR90[64] = {
   7, 15, 23, 31, 39, 47, 55, 63,
   6, 14, 22, 30, 38, 46, 54, 62,
   5, 13, 21, 29, 37, 45, 53, 61,
   4, 12, 20, 28, 36, 44, 52, 60,
   3, 11, 19, 27, 35, 43, 51, 59,
   2, 10, 18, 26, 34, 42, 50, 58,
   1,  9, 17, 25, 33, 41, 49, 57,
   0,  8, 16, 24, 32, 40, 48, 56,
};

// The square at each bit of the RU45 layout: the a1-h8 diagonals from the a8 corner to the h1
// corner, each from its lower-left end.
const int RU45[64] = {
   0,  8,  1, 16,  9,  2, 24, 17,
  10,  3, 32, 25, 18, 11,  4, 40,
  33, 26, 19, 12,  5, 48, 41, 34,
  27, 20, 13,  6, 56, 49, 42, 35,
  28, 21, 14,  7, 57, 50, 43, 36,
  29, 22, 15, 58, 51, 44, 37, 30,
  23, 59, 52, 45, 38, 31, 60, 53,
  46, 39, 61, 54, 47, 62, 55, 63,
};

// The square at each bit of the RD45 layout: the a8-h1 diagonals from the h8 corner to the a1
// corner, each from its upper-left end.
const int RD45[64] = {
   7,  6, 15,  5, 14, 23,  4, 13,
  22, 31,  3, 12, 21, 30, 39,  2,
  11, 20, 29, 38, 47,  1, 10, 19,
  28, 37, 46, 55,  0,  9, 18, 27,
  36, 45, 54, 63,  8, 17, 26, 35,
  44, 53, 62, 16, 25, 34, 43, 52,
  61, 24, 33, 42, 51, 60, 32, 41,
  50, 59, 40, 49, 58, 48, 57, 56,
};

// The RU45 bit at which the a1-h8 diagonal through each square begins.
const int DiagonalUpStart[64] = {
   0,  1,  3,  6, 10, 15, 21, 28,
   1,  3,  6, 10, 15, 21, 28, 36,
   3,  6, 10, 15, 21, 28, 36, 43,
   6, 10, 15, 21, 28, 36, 43, 49,
  10, 15, 21, 28, 36, 43, 49, 54,
  15, 21, 28, 36, 43, 49, 54, 58,
  21, 28, 36, 43, 49, 54, 58, 61,
  28, 36, 43, 49, 54, 58, 61, 63,
};

// The RD45 bit at which the a8-h1 diagonal through each square begins.
const int DiagonalDownStart[64] = {
  28, 21, 15, 10,  6,  3,  1,  0,
  36, 28, 21, 15, 10,  6,  3,  1,
  43, 36, 28, 21, 15, 10,  6,  3,
  49, 43, 36, 28, 21, 15, 10,  6,
  54, 49, 43, 36, 28, 21, 15, 10,
  58, 54, 49, 43, 36, 28, 21, 15,
  61, 58, 54, 49, 43, 36, 28, 21,
  63, 61, 58, 54, 49, 43, 36, 28,
};

// The number of squares on the a1-h8 diagonal through each square.
const int DiagonalLengthUp[64] = {
   1,  2,  3,  4,  5,  6,  7,  8,
   2,  3,  4,  5,  6,  7,  8,  7,
   3,  4,  5,  6,  7,  8,  7,  6,
   4,  5,  6,  7,  8,  7,  6,  5,
   5,  6,  7,  8,  7,  6,  5,  4,
   6,  7,  8,  7,  6,  5,  4,  3,
   7,  8,  7,  6,  5,  4,  3,  2,
   8,  7,  6,  5,  4,  3,  2,  1,
};

// The number of squares on the a8-h1 diagonal through each square: 8 - |row - file|.
const int DiagonalLengthDown[64] = {
   8,  7,  6,  5,  4,  3,  2,  1,
   7,  8,  7,  6,  5,  4,  3,  2,
   6,  7,  8,  7,  6,  5,  4,  3,
   5,  6,  7,  8,  7,  6,  5,  4,
   4,  5,  6,  7,  8,  7,  6,  5,
   3,  4,  5,  6,  7,  8,  7,  6,
   2,  3,  4,  5,  6,  7,  8,  7,
   1,  2,  3,  4,  5,  6,  7,  8,
};

const int PromotedPiece[5] = {0, 5, 2, 4, 3};

namespace {

// White's material plus placement per square, rank 8 first; Black uses them mirrored.
const int16_t WPawnScore[64] = {
    0,   0,   0,   0,   0,   0,   0,   0,
  170, 175, 175, 190, 190, 175, 175, 170,
  145, 160, 160, 180, 180, 160, 160, 145,
  115, 125, 135, 150, 150, 135, 125, 115,
   90, 100, 120, 140, 145, 110,  95,  85,
   95, 100, 115, 120, 120, 105, 100,  95,
   95, 100, 100,  90,  85, 105, 110, 105,
    0,   0,   0,   0,   0,   0,   0,   0,
};

const int16_t WKnightScore[64] = {
  245, 260, 270, 270, 270, 270, 260, 245,
  260, 275, 290, 290, 290, 290, 275, 260,
  270, 300, 300, 310, 310, 300, 300, 270,
  270, 300, 310, 325, 325, 310, 300, 270,
  265, 295, 305, 320, 320, 305, 295, 265,
  270, 280, 300, 300, 300, 300, 280, 270,
  255, 270, 280, 290, 290, 280, 270, 255,
  235, 265, 265, 270, 270, 265, 265, 235,
};

const int16_t WBishopScore[64] = {
  275, 270, 280, 290, 290, 280, 270, 275,
  280, 290, 290, 300, 300, 290, 290, 280,
  290, 300, 315, 320, 320, 315, 300, 290,
  300, 310, 315, 335, 335, 315, 310, 300,
  300, 305, 325, 335, 335, 325, 305, 300,
  290, 300, 315, 320, 320, 315, 300, 290,
  280, 295, 290, 300, 300, 290, 295, 280,
  280, 270, 285, 290, 290, 285, 270, 280,
};

const int16_t WQueenScore[64] = {
  935, 930, 935, 940, 940, 935, 930, 935,
  950, 955, 960, 965, 965, 960, 955, 950,
  935, 945, 955, 950, 950, 955, 945, 935,
  945, 950, 955, 960, 960, 955, 950, 945,
  950, 955, 960, 965, 965, 960, 955, 950,
  940, 950, 955, 955, 955, 955, 950, 940,
  930, 950, 945, 945, 945, 945, 950, 930,
  925, 930, 950, 965, 950, 945, 930, 930,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Computed tables, filled by precalculateBitboards
// ---------------------------------------------------------------------------------------------

int IRU45[64];
int IRD45[64];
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

namespace {

const int ROOK_VALUE = 490;
const int MIRROR_RANKS = 56;     // square ^ 56: same file, rank 9 - r

// Row 0 is rank 8, file 0 is file a.
int rowOf(int square) { return square >> 3; }
int fileOf(int square) { return square & 7; }

// The squares reached from `square` by the given (row, file) steps that stay on the board.
Bitboard stepTargets(int square, const int steps[][2], int stepCount) {
  Bitboard targets = 0;
  for (int i = 0; i < stepCount; i++) {
    int row = rowOf(square) + steps[i][0];
    int file = fileOf(square) + steps[i][1];
    if (row >= 0 && row < 8 && file >= 0 && file < 8) targets |= squareBit(8 * row + file);
  }
  return targets;
}

// Fills attacks[o] for every occupancy o of a line: line[0..length-1] are the line's squares in
// the order of the occupancy bits. From `square` both ways, every square up to and including
// the first occupied one is attacked.
void fillLineAttacks(Bitboard attacks[256], const int line[], int length, int square) {
  int position = 0;
  while (line[position] != square) position++;
  for (int occupancy = 0; occupancy < (1 << length); occupancy++) {
    Bitboard set = 0;
    for (int j = position + 1; j < length; j++) {
      set |= squareBit(line[j]);
      if (occupancy & (1 << j)) break;
    }
    for (int j = position - 1; j >= 0; j--) {
      set |= squareBit(line[j]);
      if (occupancy & (1 << j)) break;
    }
    attacks[occupancy] = set;
  }
}

void fillMobility(int mobility[256], const Bitboard attacks[256]) {
  for (int occupancy = 0; occupancy < 256; occupancy++) mobility[occupancy] = __builtin_popcountll(attacks[occupancy]);
}

void fillLeaperAndPawnMasks() {
  static const int knightSteps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
  static const int kingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  static const int whitePawnSteps[2][2] = {{-1, -1}, {-1, 1}};  // one rank toward rank 8
  static const int blackPawnSteps[2][2] = {{1, -1}, {1, 1}};    // one rank toward rank 1
  for (int s = 0; s < 64; s++) {
    WhitePawnAttackMask[s] = stepTargets(s, whitePawnSteps, 2);
    BlackPawnAttackMask[s] = stepTargets(s, blackPawnSteps, 2);
    KnightMask[s] = stepTargets(s, knightSteps, 8);
    KingMask[s] = stepTargets(s, kingSteps, 8);
  }
}

void fillLineMasks() {
  for (int s = 0; s < 64; s++) {
    int rank[8], file[8];
    for (int j = 0; j < 8; j++) {
      rank[j] = 8 * rowOf(s) + j;         // bit j: file j
      file[j] = RR90[8 * fileOf(s) + j];  // bit j: rank j + 1
    }
    fillLineAttacks(RowMask255[s], rank, 8, s);
    fillLineAttacks(ColumnMask255[s], file, 8, s);
    fillLineAttacks(DiagonalUpMask255[s], &RU45[DiagonalUpStart[s]], DiagonalLengthUp[s], s);
    fillLineAttacks(DiagonalDownMask255[s], &RD45[DiagonalDownStart[s]], DiagonalLengthDown[s], s);
    fillMobility(DiagonalUpMobility[s], DiagonalUpMask255[s]);
    fillMobility(DiagonalDownMobility[s], DiagonalDownMask255[s]);
    DiagonalUpMask[s] = (Bitboard(1) << DiagonalLengthUp[s]) - 1;
    DiagonalDownMask[s] = (Bitboard(1) << DiagonalLengthDown[s]) - 1;
  }
}

void fillRotatedMasks() {
  for (int b = 0; b < 64; b++) {
    IRU45[RU45[b]] = b;
    IRD45[RD45[b]] = b;
  }
  for (int s = 0; s < 64; s++) {
    MRR90[s] = squareBit(IRR90[s]);
    MRU45[s] = squareBit(IRU45[s]);
    MRD45[s] = squareBit(IRD45[s]);
    MIRR90[s] = ~MRR90[s];
    MIRU45[s] = ~MRU45[s];
    MIRD45[s] = ~MRD45[s];
  }
}

void fillCastleMasks() {
  // Kinds: White short, White long, Black short, Black long.
  static const int rookFrom[4] = {H1, A1, H8, A8};
  static const int rookTo[4] = {F1, D1, F8, D8};
  int ordinary[64];
  for (int s = 0; s < 64; s++) ordinary[s] = s;
  const int* layoutBit[4] = {ordinary, IRU45, IRR90, IRD45};
  for (int layout = 0; layout < 4; layout++)
    for (int kind = 0; kind < 4; kind++)
      CastleMask[4 * layout + kind] = squareBit(layoutBit[layout][rookFrom[kind]]) | squareBit(layoutBit[layout][rookTo[kind]]);
}

int whiteValue(int piece, int square) {
  switch (piece) {
    case PAWN: return WPawnScore[square];
    case ROOK: return ROOK_VALUE;
    case KNIGHT: return WKnightScore[square];
    case BISHOP: return WBishopScore[square];
    case QUEEN: return WQueenScore[square];
    default: return 0;  // no piece, king
  }
}

void fillScore() {
  for (int piece = 0; piece <= KING; piece++)
    for (int s = 0; s < 64; s++) {
      Score[piece][s] = int16_t(whiteValue(piece, s));
      Score[BLACK_ROW_OFFSET + piece][s] = int16_t(whiteValue(piece, s ^ MIRROR_RANKS));
    }
}

// The squares of rows first to last, clipped to the board.
Bitboard rows(int first, int last) {
  Bitboard set = 0;
  for (int row = first < 0 ? 0 : first; row <= last && row < 8; row++) set |= Bitboard(0xFF) << (8 * row);
  return set;
}

void fillEvaluationMasks() {
  Bitboard bigColumn[8];
  for (int f = 0; f < 8; f++) FullColumn[f] = Bitboard(0x0101010101010101) << f;
  for (int f = 0; f < 8; f++) {
    bigColumn[f] = FullColumn[f];
    if (f > 0) bigColumn[f] |= FullColumn[f - 1];
    if (f < 7) bigColumn[f] |= FullColumn[f + 1];
  }
  for (int s = 0; s < 64; s++) {
    int row = rowOf(s), file = fileOf(s);
    WFreePawn[s] = bigColumn[file] & rows(0, row - 1);
    BFreePawn[s] = bigColumn[file] & rows(row + 1, 7);
    Near[s] = bigColumn[file] & rows(row - 1, row + 1);
    Bitboard neighbours = Near[s] & ~FullColumn[file];
    BConnectedPawn[s] = neighbours >> 8;  // one rank toward rank 8
    WConnectedPawn[s] = neighbours << 8;  // one rank toward rank 1
  }
  WhiteSquares = 0x5555555555555555ULL;
  BlackSquares = 0xAAAAAAAAAAAAAAAAULL;
}

}  // namespace

void precalculateBitboards() {
  fillLeaperAndPawnMasks();
  fillLineMasks();
  fillRotatedMasks();
  fillCastleMasks();
  fillScore();
  fillEvaluationMasks();
}

void displayBB(Bitboard b) {
  for (int square = 0; square < 64; square++) {
    putchar(b >> square & 1 ? '1' : '0');
    if (fileOf(square) == 7) putchar('\n');
  }
  putchar('\n');
}
