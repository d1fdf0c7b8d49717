#include "board/Board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/HashTable.h"
#include "board/Utils.h"

Board B;

namespace {

const uint64_t SIDE_KEY = 1;  // folded into the key when Black is to move

// The board of each piece code, indexed by code + 6. The empty code points at Occupied,
// which every make and unmake recomputes from the colour boards anyway.
Bitboard Board::* const PieceBoard[13] = {
    &Board::BlackKing,  &Board::BlackQueens, &Board::BlackBishops, &Board::BlackKnights,
    &Board::BlackRooks, &Board::BlackPawns,  &Board::Occupied,     &Board::WhitePawns,
    &Board::WhiteRooks, &Board::WhiteKnights, &Board::WhiteBishops, &Board::WhiteQueens,
    &Board::WhiteKing};

// Castling rights kept when the side moves from or to a square. A move from the king's or a
// rook's square gives up the rights it concerns, a move onto the other side's rook corner
// takes that right away. A move onto the other side's king square (only an illegal line
// of play can take a king) clears that side's rights too, so that rights never outlive their king.
struct RightsMasks {
  int from[2][64];
  int to[2][64];
};

constexpr RightsMasks makeRightsMasks() {
  RightsMasks m{};
  for (int side = 0; side < 2; ++side)
    for (int square = 0; square < 64; ++square) m.from[side][square] = m.to[side][square] = 15;
  m.from[WHITE][A1] = 14;
  m.from[WHITE][E1] = 12;
  m.from[WHITE][H1] = 13;
  m.to[WHITE][A8] = 11;
  m.to[WHITE][H8] = 7;
  m.to[WHITE][E8] = 3;
  m.from[BLACK][A8] = 11;
  m.from[BLACK][E8] = 3;
  m.from[BLACK][H8] = 7;
  m.to[BLACK][A1] = 14;
  m.to[BLACK][H1] = 13;
  m.to[BLACK][E1] = 12;
  return m;
}

constexpr RightsMasks RightsKept = makeRightsMasks();

// One castling: the king's target, the rook's move and the right it uses.
struct CastlingMove {
  int kingFrom, kingTo, rookFrom, rookTo, right, maskIndex;
};
const CastlingMove Castlings[4] = {{E1, G1, H1, F1, WHITE_SHORT, 0},
                                   {E1, C1, A1, D1, WHITE_LONG, 1},
                                   {E8, G8, H8, F8, BLACK_SHORT, 2},
                                   {E8, C8, A8, D8, BLACK_LONG, 3}};

// The castling of side Us whose king lands on the square, or nullptr.
template <int Us>
const CastlingMove* castlingTo(int to) {
  const CastlingMove* c = &Castlings[2 * Us];
  if (to == c[0].kingTo) return &c[0];
  if (to == c[1].kingTo) return &c[1];
  return nullptr;
}

// The Score row of a piece code of side Us: the code for White, 7 - code for Black. The empty
// code gives row 0 or 7, both all zero.
template <int Us>
inline int scoreRow(int code) {
  return Us == WHITE ? code : BLACK_ROW_OFFSET - code;
}

const char PieceLetters[] = "kqbnrp PRNBQK";  // indexed by piece code + 6

// Keys kept when the history is full: enough for every repetition test, which never looks
// back past the last hundred plies.
const int KEPT_KEYS = KEY_HISTORY_SIZE / 2;

Bitboard rotate(Bitboard b, const int* squareAtBit) {
  Bitboard result = 0;
  for (int i = 0; i < 64; ++i)
    if ((b >> squareAtBit[i]) & 1) result |= squareBit(i);
  return result;
}

// Reads the placement field: rows from rank 8 down, each up to a '/' or blank. The reading
// never passes the end of the text and never writes outside the row: the file counter is held
// between 0 and 8, pieces past the eighth file are dropped, missing rows stay empty.
const char* readPlacement(const char* p, int8_t* squares) {
  for (int row = 0; row < 8 && *p; ++row) {
    int file = 0;
    do {
      const unsigned char c = (unsigned char)*p++;
      if (c > '<') {
        if (file < 8) squares[8 * row + file] = charToPiece((char)c);
        file = std::min(file + 1, 8);
      } else {
        file = std::clamp(file + (c - '0'), 0, 8);
      }
    } while (*p && *p != '/' && *p != ' ');
    if (*p) ++p;
  }
  return p;
}

// An en-passant square from its file letter and rank digit, -1 when they name no square.
int readSquare(const char* p) {
  if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8') return -1;
  return (p[0] - 'a') + 8 * ('8' - p[1]);
}

const int FIFTY_MOVE_PLIES = 100;
const int MATERIAL_DRAW_LIMIT = 400;  // below this on both sides, without pawns, nobody can mate

int fiftyMovesReached(const Board& b) { return b.FiftyMoves >= FIFTY_MOVE_PLIES; }

int insufficientMaterial(const Board& b) {
  return (b.WhitePawns | b.BlackPawns) == 0 && b.WhiteScore < MATERIAL_DRAW_LIMIT &&
         b.BlackScore < MATERIAL_DRAW_LIMIT;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and output

void Board::setupBoard(const char* fen) {
  FiftyMoves = 0;
  std::memset(Squares, 0, sizeof Squares);
  const char* p = readPlacement(fen, Squares);

  if (*p == 'W' || *p == 'w') Side = WHITE;
  if (*p == 'B' || *p == 'b') Side = BLACK;
  for (int i = 0; i < 2 && *p; ++i) ++p;
  readRightsAndEnPassant(p);

  fillBoards();
  dropUnusableRights();

  HashKey = Side == BLACK ? SIDE_KEY : 0;
  for (int s = 0; s < 64; ++s)
    if (Squares[s] != EMPTY) HashKey ^= H.PieceKeys[s][Squares[s] + 6];
  if (EnPassant != -1) HashKey ^= H.EnPassantKeys[EnPassant];
  HashKey ^= H.CastleKeys[Castling];
  HistoryIndex = 0;
  KeyHistory[0] = HashKey;
}

// The castling field and the en-passant field, when the text goes on that far.
void Board::readRightsAndEnPassant(const char* p) {
  Castling = 0;
  EnPassant = -1;
  if (!*p) return;
  do {
    switch (*p++) {
      case 'K': Castling |= WHITE_SHORT; break;
      case 'Q': Castling |= WHITE_LONG; break;
      case 'k': Castling |= BLACK_SHORT; break;
      case 'q': Castling |= BLACK_LONG; break;
      default: break;
    }
  } while (*p && *p != ' ');
  if (*p && p[1] && p[1] != '-') EnPassant = readSquare(p + 1);
}

// Builds the piece and colour boards, the occupancy in all layouts, the sums and the king
// squares from the square array. Every piece stays on the board; of a colour with two
// kings, the last one read is the king whose square is kept. A colour without a king keeps
// its king's home square, whatever stood on the board before: such a side is never in
// check, and what else reads its king square reads the same for the same position.
void Board::fillBoards() {
  WhiteKingSquare = E1;
  BlackKingSquare = E8;
  WhiteKnights = WhiteBishops = WhiteQueens = WhitePawns = WhiteRooks = WhiteKing = 0;
  BlackKnights = BlackBishops = BlackQueens = BlackPawns = BlackRooks = BlackKing = 0;
  WhitePieces = BlackPieces = 0;
  WhiteScore = BlackScore = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = Squares[s];
    if (code == EMPTY) continue;
    this->*PieceBoard[code + 6] |= squareBit(s);
    if (code > 0) {
      WhitePieces |= squareBit(s);
      WhiteScore += Score[scoreRow<WHITE>(code)][s];
      if (code == KING) WhiteKingSquare = s;
    } else {
      BlackPieces |= squareBit(s);
      BlackScore += Score[scoreRow<BLACK>(code)][s];
      if (code == -KING) BlackKingSquare = s;
    }
  }
  Occupied = WhitePieces | BlackPieces;
  OccupiedR90 = rotateR90(Occupied);
  OccupiedRU45 = rotateUp45(Occupied);
  OccupiedRD45 = rotateDown45(Occupied);
}

// Rights whose king or rook is not on its square cannot be used: castling would move pieces
// that are not there. An en-passant square must lie behind an enemy pawn that has just made a
// double push: empty, on the sixth rank with a black pawn in front of it for White to move (the
// third rank and a white pawn for Black); otherwise the capture would take a pawn that is not
// there. Both are dropped.
void Board::dropUnusableRights() {
  for (const CastlingMove& c : Castlings) {
    const int sign = c.kingFrom == E1 ? 1 : -1;
    if (Squares[c.kingFrom] != sign * KING || Squares[c.rookFrom] != sign * ROOK) Castling &= ~c.right;
  }
  if (EnPassant == -1) return;
  const int sign = Side == WHITE ? 1 : -1;
  const int enPassantRow = Side == WHITE ? 2 : 5;
  if (EnPassant / 8 != enPassantRow || Squares[EnPassant] != EMPTY || Squares[EnPassant + 8 * sign] != -sign * PAWN)
    EnPassant = -1;
}

Bitboard Board::rotateR90(Bitboard b) const { return rotate(b, RR90); }
Bitboard Board::rotateUp45(Bitboard b) const { return rotate(b, RU45); }
Bitboard Board::rotateDown45(Bitboard b) const { return rotate(b, RD45); }

void Board::printBoard() const {
  char text[1 + 8 * 9 + 1];
  char* t = text;
  *t++ = '\n';
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) *t++ = PieceLetters[Squares[8 * row + file] + 6];
    *t++ = '\n';
  }
  *t = '\0';
  fputs(text, stdout);
}

void Board::toFen(char* buffer) const {
  char* t = buffer;
  for (int row = 0; row < 8; ++row) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = Squares[8 * row + file];
      if (code == EMPTY) {
        ++empty;
        continue;
      }
      if (empty) *t++ = (char)('0' + empty);
      empty = 0;
      *t++ = PieceLetters[code + 6];
    }
    if (empty) *t++ = (char)('0' + empty);
    if (row < 7) *t++ = '/';
  }
  *t++ = ' ';
  *t++ = Side == WHITE ? 'w' : 'b';
  *t++ = ' ';
  if (Castling & WHITE_SHORT) *t++ = 'K';
  if (Castling & WHITE_LONG) *t++ = 'Q';
  if (Castling & BLACK_SHORT) *t++ = 'k';
  if (Castling & BLACK_LONG) *t++ = 'q';
  if (Castling == 0) *t++ = '-';
  *t++ = ' ';
  if (EnPassant == -1) {
    *t++ = '-';
  } else {
    *t++ = (char)('a' + EnPassant % 8);
    *t++ = (char)('8' - EnPassant / 8);
  }
  *t = '\0';
}

// ---------------------------------------------------------------------------------------------
// Making and unmaking moves

// Records the new key. When the history is full its older half is dropped: the repetition
// tests look back at most a hundred plies.
void Board::pushKey() {
  if (HistoryIndex >= KEY_HISTORY_SIZE - 1) {
    std::memmove(KeyHistory, KeyHistory + HistoryIndex + 1 - KEPT_KEYS, KEPT_KEYS * sizeof KeyHistory[0]);
    HistoryIndex = KEPT_KEYS - 1;
  }
  KeyHistory[++HistoryIndex] = HashKey;
}

// Steps back one key. Below the kept part of a very long line (taken back past the dropped
// half) the index stays at 0, which then holds the current key.
void Board::popKey() {
  if (HistoryIndex > 0)
    --HistoryIndex;
  else
    KeyHistory[0] = HashKey;
}

// The part of a ply that a move and a pass share: records the en-passant square, the rotated
// boards and the key, then clears the en-passant square (and its key) and counts the ply.
inline void Board::startPly(UNDO& undo) {
  undo.enPassant = (int8_t)EnPassant;
  undo.occupiedR90 = OccupiedR90;
  undo.occupiedRU45 = OccupiedRU45;
  undo.occupiedRD45 = OccupiedRD45;
  undo.hashKey = HashKey;
  if (EnPassant != -1) HashKey ^= H.EnPassantKeys[EnPassant];
  ++FiftyMoves;
  EnPassant = -1;
}

// Brings back what startPly recorded and steps the key history back one entry.
inline void Board::takeBackPly(const UNDO& undo) {
  EnPassant = undo.enPassant;
  OccupiedR90 = undo.occupiedR90;
  OccupiedRU45 = undo.occupiedRU45;
  OccupiedRD45 = undo.occupiedRD45;
  HashKey = undo.hashKey;
  popKey();
}

UNDO Board::doMove(short move) {
  UNDO undo;
  undo.captured = 0;
  undo.castling = (int8_t)Castling;
  undo.fiftyMoves = FiftyMoves;
  undo.whiteScore = WhiteScore;
  undo.blackScore = BlackScore;
  startPly(undo);
  Castled = 0;
  // Besides the side-to-move key, a move folds the plain rights value from before it into the
  // key (not its CastleKeys entry); the opening book's keys are made the same way.
  HashKey ^= SIDE_KEY ^ (uint64_t)Castling;

  const int from = moveFrom(move), to = moveTo(move), promotion = movePromotion(move);
  const int special = isSpecialMove(move);
  if (Side == WHITE)
    makeMove<WHITE>(from, to, promotion, special, undo);
  else
    makeMove<BLACK>(from, to, promotion, special, undo);

  HashKey ^= H.CastleKeys[undo.castling] ^ H.CastleKeys[Castling];
  pushKey();
  return undo;
}

template <int Us>
void Board::makeMove(int from, int to, int promotion, int special, UNDO& undo) {
  const int sign = Us == WHITE ? 1 : -1;
  Bitboard& own = Us == WHITE ? WhitePieces : BlackPieces;
  Bitboard& enemy = Us == WHITE ? BlackPieces : WhitePieces;
  int& ownScore = Us == WHITE ? WhiteScore : BlackScore;
  int& enemyScore = Us == WHITE ? BlackScore : WhiteScore;
  const int piece = Squares[from], victim = Squares[to];

  Side = 1 - Us;
  ownScore -= Score[scoreRow<Us>(piece)][from];
  enemyScore -= Score[scoreRow<1 - Us>(victim)][to];
  Castling &= RightsKept.from[Us][from] & RightsKept.to[Us][to];

  const Bitboard fromTo = squareBit(from) | squareBit(to);
  own ^= fromTo;
  this->*PieceBoard[piece + 6] ^= fromTo;
  if (piece == sign * PAWN) {
    FiftyMoves = 0;
    if (to == from - sign * 16) {
      EnPassant = from - sign * 8;
      HashKey ^= H.EnPassantKeys[EnPassant];
    }
  } else if (piece == sign * KING) {
    // A second king of the colour (a set-up may have one) moves without taking the square.
    int& kingSquare = Us == WHITE ? WhiteKingSquare : BlackKingSquare;
    undo.kingSquare = (int8_t)kingSquare;
    if (kingSquare == from) kingSquare = to;
  }
  Squares[from] = EMPTY;
  Squares[to] = (int8_t)piece;

  if (victim * sign < 0) {
    HashKey ^= H.PieceKeys[to][victim + 6];
    FiftyMoves = 0;
    enemy ^= squareBit(to);
    this->*PieceBoard[victim + 6] ^= squareBit(to);
    undo.captured = (int8_t)victim;
  }

  if (promotion) {
    const int promoted = sign * PromotedPiece[promotion];
    ownScore += Score[scoreRow<Us>(promoted)][to];
    HashKey ^= H.PieceKeys[to][piece + 6] ^ H.PieceKeys[to][promoted + 6];
    this->*PieceBoard[piece + 6] ^= squareBit(to);
    this->*PieceBoard[promoted + 6] |= squareBit(to);
    Squares[to] = (int8_t)promoted;
  } else {
    ownScore += Score[scoreRow<Us>(piece)][to];
  }

  if (special) {
    if (piece == sign * PAWN) {
      const int taken = to + sign * 8;
      enemy ^= squareBit(taken);
      (Us == WHITE ? BlackPawns : WhitePawns) ^= squareBit(taken);
      Squares[taken] = EMPTY;
      OccupiedR90 &= MIRR90[taken];
      OccupiedRU45 &= MIRU45[taken];
      OccupiedRD45 &= MIRD45[taken];
      enemyScore -= Score[scoreRow<1 - Us>(-sign * PAWN)][taken];
      HashKey ^= H.PieceKeys[taken][-sign * PAWN + 6];
    } else if (const CastlingMove* c = castlingTo<Us>(to)) {
      const int rook = sign * ROOK;
      const int k = c->maskIndex;
      (Us == WHITE ? WhiteRooks : BlackRooks) ^= CastleMask[k];
      own ^= CastleMask[k];
      OccupiedR90 ^= CastleMask[k + 8];
      OccupiedRU45 ^= CastleMask[k + 4];
      OccupiedRD45 ^= CastleMask[k + 12];
      Squares[c->rookFrom] = EMPTY;
      Squares[c->rookTo] = (int8_t)rook;
      ownScore += Score[scoreRow<Us>(rook)][c->rookTo] - Score[scoreRow<Us>(rook)][c->rookFrom];
      HashKey ^= H.PieceKeys[c->rookFrom][rook + 6] ^ H.PieceKeys[c->rookTo][rook + 6];
      Castled = c->right;
    }
  }

  Occupied = WhitePieces | BlackPieces;
  OccupiedR90 = (OccupiedR90 & MIRR90[from]) | MRR90[to];
  OccupiedRU45 = (OccupiedRU45 & MIRU45[from]) | MRU45[to];
  OccupiedRD45 = (OccupiedRD45 & MIRD45[from]) | MRD45[to];
  HashKey ^= H.PieceKeys[to][piece + 6] ^ H.PieceKeys[from][piece + 6];
}

void Board::undoMove(short move, UNDO undo) {
  Castling = undo.castling;
  FiftyMoves = undo.fiftyMoves;
  WhiteScore = undo.whiteScore;
  BlackScore = undo.blackScore;
  Castled = 0;
  takeBackPly(undo);

  const int from = moveFrom(move), to = moveTo(move), promotion = movePromotion(move);
  const int special = isSpecialMove(move);
  if (Side == WHITE)
    unmakeMove<BLACK>(from, to, promotion, special, undo);
  else
    unmakeMove<WHITE>(from, to, promotion, special, undo);
  Occupied = WhitePieces | BlackPieces;
}

template <int Us>
void Board::unmakeMove(int from, int to, int promotion, int special, const UNDO& undo) {
  const int sign = Us == WHITE ? 1 : -1;
  Bitboard& own = Us == WHITE ? WhitePieces : BlackPieces;
  Bitboard& enemy = Us == WHITE ? BlackPieces : WhitePieces;
  const int standing = Squares[to];
  Side = Us;

  if (special) {
    if (standing == sign * PAWN) {
      const int taken = to + sign * 8;
      enemy ^= squareBit(taken);
      (Us == WHITE ? BlackPawns : WhitePawns) ^= squareBit(taken);
      Squares[taken] = (int8_t)(-sign * PAWN);
    } else if (const CastlingMove* c = castlingTo<Us>(to)) {
      (Us == WHITE ? WhiteRooks : BlackRooks) ^= CastleMask[c->maskIndex];
      own ^= CastleMask[c->maskIndex];
      Squares[c->rookTo] = EMPTY;
      Squares[c->rookFrom] = (int8_t)(sign * ROOK);
    }
  }

  int piece = standing;
  if (promotion) {
    piece = sign * PAWN;
    this->*PieceBoard[piece + 6] ^= squareBit(to);
    this->*PieceBoard[standing + 6] ^= squareBit(to);
  }
  const Bitboard fromTo = squareBit(from) | squareBit(to);
  own ^= fromTo;
  this->*PieceBoard[piece + 6] ^= fromTo;
  if (piece == sign * KING) (Us == WHITE ? WhiteKingSquare : BlackKingSquare) = undo.kingSquare;
  const int captured = undo.captured;
  Squares[to] = (int8_t)captured;
  Squares[from] = (int8_t)piece;
  if (captured) {
    enemy ^= squareBit(to);
    this->*PieceBoard[captured + 6] ^= squareBit(to);
  }
}

// A pass records only what startPly records; the rest of its record stays zero.
UNDO Board::doNullMove() {
  UNDO undo{};
  startPly(undo);
  Side = 1 - Side;
  HashKey ^= SIDE_KEY;
  pushKey();
  return undo;
}

void Board::undoNullMove(UNDO undo) {
  --FiftyMoves;
  Side = 1 - Side;
  takeBackPly(undo);
}

// ---------------------------------------------------------------------------------------------
// Legality, draw and result tests

int Board::legalPosition() const {
  const Bitboard whiteLong = squareBit(C1) | squareBit(D1) | squareBit(E1), whiteShort = squareBit(E1) | squareBit(F1) | squareBit(G1);
  const Bitboard blackLong = squareBit(C8) | squareBit(D8) | squareBit(E8), blackShort = squareBit(E8) | squareBit(F8) | squareBit(G8);
  switch (Castled) {
    case WHITE_LONG: return (controlledBy(BLACK) & whiteLong) == 0;
    case WHITE_SHORT: return (controlledBy(BLACK) & whiteShort) == 0;
    case BLACK_LONG: return (controlledBy(WHITE) & blackLong) == 0;
    case BLACK_SHORT: return (controlledBy(WHITE) & blackShort) == 0;
    default: return !oppInCheck();
  }
}


// 1 when the key of the current position occurs `wanted` times among the earlier positions
// with the same side to move since the last capture or pawn move; 0 when it does not or
// when the line is no longer than minimumPlies.
int Board::countRepetitions(int wanted, int minimumPlies) const {
  if (FiftyMoves <= minimumPlies) return 0;
  const int oldest = std::max(HistoryIndex - FiftyMoves, 0);
  int found = 0;
  for (int i = HistoryIndex - 2; i >= oldest; i -= 2)
    if (KeyHistory[i] == HashKey && ++found == wanted) return 1;
  return 0;
}

int Board::checkDraw() const {
  if (fiftyMovesReached(*this) || insufficientMaterial(*this)) return 1;
  return countRepetitions(2, 7);
}

int Board::checkHalfDraw() const {
  if (fiftyMovesReached(*this) || insufficientMaterial(*this)) return 1;
  return countRepetitions(1, 3);
}

const char* Board::checkResult() const {
  if (fiftyMovesReached(*this)) return "1/2-1/2 {50 moves rule}";
  if (insufficientMaterial(*this)) return "1/2-1/2 {insufficient material}";
  if (checkDraw()) return "1/2-1/2 {Draw by repetition}";
  // The side to move has no legal move: mated when its king is attacked. The king itself is
  // asked, not the castling squares of a move made before the last set-up.
  if (!inCheck()) return "1/2-1/2 {Stalemate}";
  return Side == BLACK ? "1-0 {White mates}" : "0-1 {Black Mates}";
}
