#include "search/Evaluator.h"

#include <algorithm>
#include <cstdlib>

#include "board/Board.h"
#include "board/Tables.h"
#include "search/Computer.h"

Evaluator Eval;

const int MVVLVA[7][7] = {
    // victim: none, pawn, rook, knight, bishop, queen, king
    {0, 0, 0, 0, 0, 0, 10000},          // no attacker
    {0, 90, 490, 290, 310, 940, 10000},  // pawn
    {0, 50, 450, 250, 270, 900, 10000},  // rook
    {0, 72, 472, 272, 292, 922, 10000},  // knight
    {0, 70, 470, 270, 290, 920, 10000},  // bishop
    {0, 10, 410, 210, 230, 860, 10000},  // queen
    {0, 0, 0, 0, 0, 0, 0},               // king: its captures are ordered like quiet moves
};

const int KingCenterBonus[64] = {
    0,  18, 32, 42, 42, 32, 18, 0,   //
    18, 32, 42, 50, 50, 42, 32, 18,  //
    32, 42, 50, 56, 56, 50, 42, 32,  //
    42, 50, 56, 60, 60, 56, 50, 42,  //
    42, 50, 56, 60, 60, 56, 50, 42,  //
    32, 42, 50, 56, 56, 50, 42, 32,  //
    18, 32, 42, 50, 50, 42, 32, 18,  //
    0,  18, 32, 42, 42, 32, 18, 0,   //
};

const int KingPenaltyW[64] = {
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -25, -25, -25, -25, -25, -25, -25, -25,  //
    0,   25,  50,  -25, 0,   -25, 50,  25,   //
};

const int KingPenaltyB[64] = {
    0,   25,  50,  -25, 0,   -25, 50,  25,   //
    -25, -25, -25, -25, -25, -25, -25, -25,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
    -50, -50, -50, -50, -50, -50, -50, -50,  //
};

namespace {

// Material sums at or below this count as an endgame for that side's king;
// above the next value the king keeps to its placement table.
const int ENDGAME_MATERIAL = 1599;
const int MIDDLEGAME_MATERIAL = 1600;

// Material scale = MATERIAL_SCALE / (mean sum + MATERIAL_SCALE_BASE), in hundredths:
// 102 in the start position, up to 111 with no material left.
const int MATERIAL_SCALE = 5000000;
const int MATERIAL_SCALE_BASE = 45000;
// A king's safety counts in proportion to the attacking side's sum, by this unit.
const int KING_SAFETY_MATERIAL_UNIT = 4000;

const int SIDE_TO_MOVE_BONUS = 10;
const int DOUBLED_PAWN_PENALTY[9] = {0, 0, 25, 100, 175, 175, 175, 175, 175};  // by pawns on a file
const int WHITE_BISHOP_BASE = -15;  // each white bishop; black bishops have no base term
const int BISHOP_PAIR = 20;
const int BISHOP_MOBILITY_WEIGHT = 2;  // per square a bishop reaches
const int PASSED_PAWN_FACTOR = 5;
const int CONNECTED_PAWN = 5;
const int ROOK_HALF_OPEN_FILE = 10;
const int ROOK_OPEN_FILE = 15;
const int ROOK_SEVENTH_RANK = 20;

const int KING_WING = -60;
const int KING_CENTRE = -40;
const int SHELTER_NEAR = 15;  // own pawn one rank in front of the back rank
const int SHELTER_FAR = 10;   // own pawn two ranks in front
const int ENEMY_PAWN_ON_WING_FILE = 10;
const int ENEMY_PAWN_ON_CENTRE_FILE = 5;
const int OWN_PAWN_BESIDE_CENTRE_KING = 5;
const int OWN_PAWN_BEFORE_CENTRE_KING = 10;

// Promotion bonus by the move's promotion field: 1 queen, any other promotion less.
const int PROMOTION_BONUS[8] = {0, 800, -300, -300, -300, -300, -300, -300};
// Above HISTORY_SCALE_LIMIT history values are divided by the maximum over this unit.
const int HISTORY_SCALE_UNIT = 10000;

inline int countBits(Bitboard b) { return __builtin_popcountll(b); }
inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline int rowOf(int square) { return square >> 3; }
inline int fileOf(int square) { return square & 7; }

// The files that hold at least one square of b, as bits 0 (file a) to 7.
inline unsigned filesOf(Bitboard b) {
  b |= b >> 32;
  b |= b >> 16;
  b |= b >> 8;
  return static_cast<unsigned>(b & 0xFF);
}

// Doubled-pawn penalty of one colour's pawns, from that colour's view.
int doubledPawns(Bitboard pawns) {
  int penalty = 0;
  for (unsigned files = filesOf(pawns); files; files &= files - 1) {
    penalty += DOUBLED_PAWN_PENALTY[countBits(pawns & FullColumn[lowestSquare(files)])];
  }
  return penalty;
}

// Pawns of both colours counted against a bishop on one square set: own pawns
// on the bishop's set hamper it; the sign is the same for either bishop.
int pawnsOnBishopSet(Bitboard set) { return countBits(B.BlackPawns & set) - countBits(B.WhitePawns & set); }

// Pair and mobility terms of one colour's bishops, from that colour's view,
// visited lowest square first: each sees only the bishops on higher squares.
int bishopPairAndMobility(Bitboard bishops) {
  int score = 0;
  for (Bitboard rest = bishops; rest;) {
    const int square = lowestSquare(rest);
    rest &= rest - 1;
    if (Near[square] & rest) score += BISHOP_PAIR;
    score += BISHOP_MOBILITY_WEIGHT * B.bishopMobility(square);
  }
  return score;
}

// Rook file and seventh-rank terms of one colour, from that colour's view.
int rookTerms(Bitboard rooks, Bitboard ownPawns, Bitboard enemyPawns, int seventhRow) {
  int score = 0;
  for (; rooks; rooks &= rooks - 1) {
    const int square = lowestSquare(rooks);
    const Bitboard file = FullColumn[fileOf(square)];
    if (!(ownPawns & file)) score += (enemyPawns & file) ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
    if (rowOf(square) == seventhRow) score += ROOK_SEVENTH_RANK;
  }
  return score;
}

// Shelter of a king on its first two ranks, files a to c or f to h: rows are
// those of the king's side (second and third rank), files the three of its wing.
int wingShelter(int firstFile, int secondRow, int thirdRow, Bitboard ownPawns, Bitboard enemyPawns) {
  int score = KING_WING;
  for (int file = firstFile; file < firstFile + 3; file++) {
    if (ownPawns & (Bitboard(1) << (8 * secondRow + file))) {
      score += SHELTER_NEAR;
    } else if (ownPawns & (Bitboard(1) << (8 * thirdRow + file))) {
      score += SHELTER_FAR;
    }
    if (enemyPawns & FullColumn[file]) score += ENEMY_PAWN_ON_WING_FILE;
  }
  return score;
}

// Shelter of a king on file d or e of its first two ranks.
int centreShelter(int kingFile, Bitboard ownPawns, Bitboard enemyPawns) {
  int score = KING_CENTRE;
  if (ownPawns & FullColumn[kingFile - 1]) score += OWN_PAWN_BESIDE_CENTRE_KING;
  if (ownPawns & FullColumn[kingFile]) score += OWN_PAWN_BEFORE_CENTRE_KING;
  if (ownPawns & FullColumn[kingFile + 1]) score += OWN_PAWN_BESIDE_CENTRE_KING;
  for (int file = kingFile - 1; file <= kingFile + 1; file++) {
    if (enemyPawns & FullColumn[file]) score += ENEMY_PAWN_ON_CENTRE_FILE;
  }
  return score;
}

// Passed and connected terms of one colour's pawns, from that colour's view.
// A passed pawn's factor depends on the bishops of one square set, chosen by
// the parity of the pawn's square (Black takes the reverse of White's choice):
// an enemy bishop there holds the pawn back, an own bishop helps it.
int pawnTerms(int colour, const bool bishopOn[2][2]) {
  const bool white = colour == 0;
  const Bitboard own = white ? B.WhitePawns : B.BlackPawns;
  const Bitboard enemy = white ? B.BlackPawns : B.WhitePawns;
  const Bitboard* passedMask = white ? WFreePawn : BFreePawn;
  const Bitboard* connectedMask = white ? WConnectedPawn : BConnectedPawn;
  int score = 0;
  for (Bitboard pawns = own; pawns; pawns &= pawns - 1) {
    const int square = lowestSquare(pawns);
    if (!(enemy & passedMask[square])) {
      const int set = (square & 1) ^ colour;
      const int factor = PASSED_PAWN_FACTOR - bishopOn[1 - colour][set] + 2 * bishopOn[colour][set];
      score += factor * (white ? 8 - rowOf(square) : rowOf(square));
    }
    if (own & connectedMask[square]) score += CONNECTED_PAWN;
  }
  return score;
}

}  // namespace

int Evaluator::evalKing(int side) {
  const bool white = side == 0;
  const int kingSquare = white ? B.WhiteKingSquare : B.BlackKingSquare;
  const int ownMaterial = white ? B.WhiteScore : B.BlackScore;
  const Bitboard ownPawns = white ? B.WhitePawns : B.BlackPawns;
  const Bitboard enemyPawns = white ? B.BlackPawns : B.WhitePawns;
  const int secondRow = white ? 6 : 1;
  const int thirdRow = white ? 5 : 2;
  const int backRow = white ? 7 : 0;

  int score = 0;
  if (ownMaterial > MIDDLEGAME_MATERIAL) score = (white ? KingPenaltyW : KingPenaltyB)[kingSquare];

  const int row = rowOf(kingSquare);
  if (row != backRow && row != secondRow) return score;
  const int file = fileOf(kingSquare);
  if (file <= 2) return score + wingShelter(0, secondRow, thirdRow, ownPawns, enemyPawns);
  if (file >= 5) return score + wingShelter(5, secondRow, thirdRow, ownPawns, enemyPawns);
  return score + centreShelter(file, ownPawns, enemyPawns);
}

short Evaluator::evaluate() {
  const int white = B.WhiteScore;
  const int black = B.BlackScore;

  // Material counts for more as material comes off.
  const int scale = MATERIAL_SCALE / ((white + black) / 2 + MATERIAL_SCALE_BASE);
  const int material = ((white - black) * scale) / 100;

  // Each king's safety is weighted by the attacking side's material.
  int score = evalKing(0) * black / KING_SAFETY_MATERIAL_UNIT;
  score -= evalKing(1) * white / KING_SAFETY_MATERIAL_UNIT;
  score += B.Side == 0 ? SIDE_TO_MOVE_BONUS : -SIDE_TO_MOVE_BONUS;

  if (black <= ENDGAME_MATERIAL) score -= KingCenterBonus[B.BlackKingSquare];
  if (white <= ENDGAME_MATERIAL) score += KingCenterBonus[B.WhiteKingSquare];

  score -= doubledPawns(B.WhitePawns);
  score += doubledPawns(B.BlackPawns);

  // Bishops: which square sets hold a bishop of each colour ([colour][set],
  // set 0 WhiteSquares, 1 BlackSquares); pawns count against each such set.
  const bool bishopOn[2][2] = {
      {(B.WhiteBishops & WhiteSquares) != 0, (B.WhiteBishops & BlackSquares) != 0},
      {(B.BlackBishops & WhiteSquares) != 0, (B.BlackBishops & BlackSquares) != 0},
  };
  score += (bishopOn[0][0] + bishopOn[1][0]) * pawnsOnBishopSet(WhiteSquares);
  score += (bishopOn[0][1] + bishopOn[1][1]) * pawnsOnBishopSet(BlackSquares);
  score += WHITE_BISHOP_BASE * countBits(B.WhiteBishops);
  score += bishopPairAndMobility(B.WhiteBishops);
  score -= bishopPairAndMobility(B.BlackBishops);

  score += pawnTerms(0, bishopOn);
  score -= pawnTerms(1, bishopOn);

  score += rookTerms(B.WhiteRooks, B.WhitePawns, B.BlackPawns, 1);
  score -= rookTerms(B.BlackRooks, B.BlackPawns, B.WhitePawns, 6);

  // Far more material than a game can have would sum past the mate scores and the 16-bit
  // range: such a position gets the largest plain score instead.
  const int total = std::clamp(score + material, -MATE_BOUND, MATE_BOUND);
  return static_cast<short>(B.getSide() == 1 ? -total : total);
}

int Evaluator::numAllPieces(int side) { return countBits(side == 0 ? B.WhitePieces : B.BlackPieces); }

int Evaluator::numPieces(int side) {
  return countBits(side == 0 ? B.WhitePieces & ~B.WhitePawns : B.BlackPieces & ~B.BlackPawns);
}

int Evaluator::distanceCalc(int a, int b) {
  const int rows = rowOf(a) - rowOf(b);
  const int files = fileOf(a) - fileOf(b);
  return rows > files ? rows : files;
}

int Evaluator::scoreMoves(Move* first, Move* last, MOVESCORE* out, int ply, Move hashMove, HIST* hist) {
  const int divisor = hist->max > HISTORY_SCALE_LIMIT ? hist->max / HISTORY_SCALE_UNIT : 1;
  const bool hasSlots = ply >= 0 && ply < PLY_SLOTS;
  const Move pvMove = hasSlots ? pv[ply] : 0;
  const Move killerMove = hasSlots ? killer[ply] : 0;

  int count = 0;
  for (const Move* m = first; m != last; m++, count++) {
    const Move move = *m;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int attacker = std::abs(B.Squares[from]);
    const int victim = std::abs(B.Squares[to]);
    const int gain = MVVLVA[attacker][victim] + PROMOTION_BONUS[movePromotion(move)];

    int score = gain != 0 ? CAPTURE_BASE_SCORE + gain : hist->value[from][to] / divisor;
    if (move == killerMove) score = KILLER_MOVE_SCORE;
    if (move == pvMove) score = PV_MOVE_SCORE;
    if (move == hashMove) {
      score = HASH_MOVE_SCORE;
      hashMoveHits++;
    }
    out[count].move = move;
    out[count].score = static_cast<short>(score);
  }
  return count;
}

void Evaluator::recordPv(int ply, Move move) {
  if (ply >= 0 && ply < PLY_SLOTS) pv[ply] = move;
}

void Evaluator::recordKiller(int ply, Move move) {
  if (ply >= 0 && ply < PLY_SLOTS) killer[ply] = move;
}
