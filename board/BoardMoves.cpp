// Move generation and attack queries of the board.
#include "board/Board.h"

namespace {

inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }

const Bitboard RANK_8 = 0xFFull;
const Bitboard RANK_6 = 0xFFull << 16;
const Bitboard RANK_5 = 0xFFull << 24;
const Bitboard RANK_4 = 0xFFull << 32;
const Bitboard RANK_3 = 0xFFull << 40;
const Bitboard RANK_1 = 0xFFull << 56;

// Squares that must be empty for each castling.
const Bitboard WHITE_SHORT_PATH = squareBit(F1) | squareBit(G1);
const Bitboard WHITE_LONG_PATH = squareBit(B1) | squareBit(C1) | squareBit(D1);
const Bitboard BLACK_SHORT_PATH = squareBit(F8) | squareBit(G8);
const Bitboard BLACK_LONG_PATH = squareBit(B8) | squareBit(C8) | squareBit(D8);

const int PROMOTION_KNIGHT = 4;

// Writes codes into a caller's list, never more than the list holds.
class MoveWriter {
 public:
  MoveWriter(short* out, short* end) : next(out), end(end) {}
  void add(int code) {
    if (next < end) *next++ = (short)code;
  }
  void add(int from, int to) { add(from | to << 6); }
  // Every target of one piece, lowest square first.
  void addAll(int from, Bitboard targets) {
    for (; targets; targets &= targets - 1) add(from, lowestSquare(targets));
  }
  // A pawn reaching the last rank: all four promotions or the queen alone.
  void addPromotions(int from, int to, int lastPromotion) {
    for (int promotion = PROMOTION_QUEEN; promotion <= lastPromotion; ++promotion)
      add(from | to << 6 | promotion << 12);
  }
  short* result() const { return next; }

 private:
  short* next;
  short* end;
};

// The pieces of one colour seen from the side that moves.
template <int Us>
struct Army {
  static const int forward = Us == WHITE ? -8 : 8;  // square step of a push
  static constexpr Bitboard lastRank = Us == WHITE ? RANK_8 : RANK_1;
  static constexpr Bitboard doublePushRank = Us == WHITE ? RANK_4 : RANK_5;
  static constexpr Bitboard firstPushRank = Us == WHITE ? RANK_3 : RANK_6;
  static Bitboard push(Bitboard b) { return Us == WHITE ? b >> 8 : b << 8; }
  static Bitboard pawnAttacks(int square) {
    return Us == WHITE ? WhitePawnAttackMask[square] : BlackPawnAttackMask[square];
  }
};

// Generation steps shared by the three generators; Us is the side to move.
template <int Us>
class Generator {
 public:
  Generator(const Board& board, MoveWriter& writer)
      : b(board),
        w(writer),
        own(Us == WHITE ? board.WhitePieces : board.BlackPieces),
        enemy(Us == WHITE ? board.BlackPieces : board.WhitePieces),
        pawns(Us == WHITE ? board.WhitePawns : board.BlackPawns) {}

  void castlings() {
    const int shortRight = Us == WHITE ? WHITE_SHORT : BLACK_SHORT;
    const int longRight = Us == WHITE ? WHITE_LONG : BLACK_LONG;
    const Bitboard shortPath = Us == WHITE ? WHITE_SHORT_PATH : BLACK_SHORT_PATH;
    const Bitboard longPath = Us == WHITE ? WHITE_LONG_PATH : BLACK_LONG_PATH;
    if ((b.Castling & shortRight) && !(b.Occupied & shortPath))
      w.add(Us == WHITE ? WHITE_SHORT_CASTLE : BLACK_SHORT_CASTLE);
    if ((b.Castling & longRight) && !(b.Occupied & longPath))
      w.add(Us == WHITE ? WHITE_LONG_CASTLE : BLACK_LONG_CASTLE);
  }

  // Pawn by pawn, its captures onto `targets` and then, when wanted, its en-passant capture.
  void pawnCaptures(Bitboard targets, int lastPromotion, bool withEnPassant) {
    const Bitboard enPassant = withEnPassant && b.EnPassant != -1 ? squareBit(b.EnPassant) : 0;
    for (Bitboard p = pawns; p; p &= p - 1) {
      const int from = lowestSquare(p);
      const Bitboard attacks = Army<Us>::pawnAttacks(from);
      for (Bitboard t = attacks & targets; t; t &= t - 1) {
        const int to = lowestSquare(t);
        if (squareBit(to) & Army<Us>::lastRank)
          w.addPromotions(from, to, lastPromotion);
        else
          w.add(from, to);
      }
      if (attacks & enPassant) w.add(from | b.EnPassant << 6 | MOVE_SPECIAL);
    }
  }

  // Pushes onto an empty last-rank square of `targets`.
  void pushPromotions(Bitboard targets, int lastPromotion) {
    const Bitboard to = Army<Us>::push(pawns) & ~b.Occupied & Army<Us>::lastRank & targets;
    for (Bitboard t = to; t; t &= t - 1) {
      const int square = lowestSquare(t);
      w.addPromotions(square - Army<Us>::forward, square, lastPromotion);
    }
  }

  // Single and double pushes that do not promote, in order of the target square.
  void pushes(Bitboard targets) {
    const Bitboard single = Army<Us>::push(pawns) & ~b.Occupied & ~Army<Us>::lastRank;
    const Bitboard twice = Army<Us>::push(single & Army<Us>::firstPushRank) & ~b.Occupied;
    for (Bitboard t = (single | twice) & targets; t; t &= t - 1) {
      const int to = lowestSquare(t);
      const int oneBack = to - Army<Us>::forward;
      w.add(pawns & squareBit(oneBack) ? oneBack : oneBack - Army<Us>::forward, to);
    }
  }

  // The king's steps onto `targets`. The king board is walked rather than the king square,
  // so that a set-up without a king moves nothing from an empty square.
  void kingMoves(Bitboard targets) {
    const Bitboard king = Us == WHITE ? b.WhiteKing : b.BlackKing;
    for (Bitboard k = king; k; k &= k - 1) {
      const int from = lowestSquare(k);
      w.addAll(from, KingMask[from] & targets);
    }
  }

  // Knights, rooks, bishops and queens, kind by kind, onto `targets`.
  void pieceMoves(Bitboard targets) {
    for (Bitboard p = Us == WHITE ? b.WhiteKnights : b.BlackKnights; p; p &= p - 1) {
      const int from = lowestSquare(p);
      w.addAll(from, KnightMask[from] & targets);
    }
    for (Bitboard p = Us == WHITE ? b.WhiteRooks : b.BlackRooks; p; p &= p - 1) {
      const int from = lowestSquare(p);
      w.addAll(from, b.rookAttacks(from) & targets);
    }
    for (Bitboard p = Us == WHITE ? b.WhiteBishops : b.BlackBishops; p; p &= p - 1) {
      const int from = lowestSquare(p);
      w.addAll(from, b.bishopAttacks(from) & targets);
    }
    for (Bitboard p = Us == WHITE ? b.WhiteQueens : b.BlackQueens; p; p &= p - 1) {
      const int from = lowestSquare(p);
      w.addAll(from, (b.rookAttacks(from) | b.bishopAttacks(from)) & targets);
    }
  }

  const Board& b;
  MoveWriter& w;
  const Bitboard own, enemy, pawns;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Move generation

template <int Us>
short* Board::generateMoves(short* out, short* end) const {
  MoveWriter writer(out, end);
  Generator<Us> g(*this, writer);
  g.castlings();
  g.pawnCaptures(g.enemy, PROMOTION_KNIGHT, true);
  g.pushPromotions(~(Bitboard)0, PROMOTION_KNIGHT);
  g.pushes(~(Bitboard)0);
  g.kingMoves(~g.own);
  g.pieceMoves(~g.own);
  return writer.result();
}

template <int Us>
short* Board::generateCaptures(short* out, short* end) const {
  MoveWriter writer(out, end);
  Generator<Us> g(*this, writer);
  g.pawnCaptures(g.enemy, PROMOTION_QUEEN, true);
  g.pushPromotions(~(Bitboard)0, PROMOTION_QUEEN);
  g.kingMoves(g.enemy);
  g.pieceMoves(g.enemy);
  return writer.result();
}

// Every king move, and every other move onto a line from the king (up to and including the
// first piece) or onto an enemy knight that attacks the king.
template <int Us>
short* Board::generateEvasions(short* out, short* end) const {
  MoveWriter writer(out, end);
  Generator<Us> g(*this, writer);
  const int king = Us == WHITE ? WhiteKingSquare : BlackKingSquare;
  const Bitboard enemyKnights = Us == WHITE ? BlackKnights : WhiteKnights;
  const Bitboard lines =
      (rookAttacks(king) | bishopAttacks(king) | (KnightMask[king] & enemyKnights)) & ~g.own;
  g.pawnCaptures(g.enemy & lines, PROMOTION_QUEEN, false);
  g.pushPromotions(lines, PROMOTION_QUEEN);
  g.pushes(lines);
  g.kingMoves(~g.own);
  g.pieceMoves(lines);
  return writer.result();
}

short* Board::getMoveList(short* out) const {
  return Side == WHITE ? generateMoves<WHITE>(out, out + MAX_MOVES) : generateMoves<BLACK>(out, out + MAX_MOVES);
}

short* Board::getCaptureList(short* out) const {
  return Side == WHITE ? generateCaptures<WHITE>(out, out + MAX_MOVES)
                       : generateCaptures<BLACK>(out, out + MAX_MOVES);
}

short* Board::getOutOfCheck(short* out) const {
  return Side == WHITE ? generateEvasions<WHITE>(out, out + MAX_MOVES)
                       : generateEvasions<BLACK>(out, out + MAX_MOVES);
}

// ---------------------------------------------------------------------------------------------
// Attack queries

// The pieces of the attacker colour that attack the square. The rook and bishop sets cannot
// share a queen (a square is not on a line and a diagonal from another square at once), so
// the pieces of the result are counted once each.
template <int Attacker>
Bitboard Board::attackersOf(int square) const {
  const bool white = Attacker == WHITE;
  const Bitboard queens = white ? WhiteQueens : BlackQueens;
  const Bitboard rooks = white ? WhiteRooks : BlackRooks, bishops = white ? WhiteBishops : BlackBishops;
  const Bitboard king = white ? WhiteKing : BlackKing, knights = white ? WhiteKnights : BlackKnights;
  const Bitboard pawns = white ? WhitePawns : BlackPawns;
  // A pawn of the attacker attacks the square from where a defending pawn on it would attack.
  const Bitboard pawnSources = white ? BlackPawnAttackMask[square] : WhitePawnAttackMask[square];
  return (rookAttacks(square) & (rooks | queens)) | (bishopAttacks(square) & (bishops | queens)) |
         (KingMask[square] & king) | (KnightMask[square] & knights) | (pawnSources & pawns);
}

// A side without a king is never in check.
template <int Us>
int Board::kingAttacked() const {
  return Us == WHITE ? WhiteKing && attackersOf<BLACK>(WhiteKingSquare) != 0
                     : BlackKing && attackersOf<WHITE>(BlackKingSquare) != 0;
}

int Board::inCheck() const { return Side == WHITE ? kingAttacked<WHITE>() : kingAttacked<BLACK>(); }

int Board::oppInCheck() const { return Side == BLACK ? kingAttacked<WHITE>() : kingAttacked<BLACK>(); }

Bitboard Board::controlledBy(int side) const {
  const bool white = side == WHITE;
  Bitboard attacked = 0;
  for (Bitboard p = white ? WhitePawns : BlackPawns; p; p &= p - 1) {
    const int s = lowestSquare(p);
    attacked |= white ? WhitePawnAttackMask[s] : BlackPawnAttackMask[s];
  }
  if (white ? WhiteKing : BlackKing) attacked |= KingMask[white ? WhiteKingSquare : BlackKingSquare];
  for (Bitboard p = white ? WhiteKnights : BlackKnights; p; p &= p - 1) attacked |= KnightMask[lowestSquare(p)];
  for (Bitboard p = white ? WhiteRooks : BlackRooks; p; p &= p - 1) attacked |= rookAttacks(lowestSquare(p));
  for (Bitboard p = white ? WhiteBishops : BlackBishops; p; p &= p - 1) attacked |= bishopAttacks(lowestSquare(p));
  for (Bitboard p = white ? WhiteQueens : BlackQueens; p; p &= p - 1) {
    const int s = lowestSquare(p);
    attacked |= rookAttacks(s) | bishopAttacks(s);
  }
  return attacked;
}

int Board::bishopMobility(int square) const {
  return DiagonalUpMobility[square][(OccupiedRU45 >> DiagonalUpStart[square]) & DiagonalUpMask[square]] +
         DiagonalDownMobility[square][(OccupiedRD45 >> DiagonalDownStart[square]) & DiagonalDownMask[square]];
}

// The number of pieces of the other colour than `side` that attack the square.
int Board::attackTo(int side, int square) const {
  return __builtin_popcountll(side == WHITE ? attackersOf<BLACK>(square) : attackersOf<WHITE>(square));
}
