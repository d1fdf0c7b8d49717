#pragma once
#include <cstdint>

#include "board/Tables.h"

// Squares: square = file + 8 * (8 - rank), so a8 = 0, h8 = 7, a1 = 56, h1 = 63.
// Piece codes: 0 empty, 1 pawn, 2 rook, 3 knight, 4 bishop, 5 queen, 6 king for White,
// the negatives for Black. Side: 0 White, 1 Black.
enum PieceCode { EMPTY = 0, PAWN = 1, ROOK = 2, KNIGHT = 3, BISHOP = 4, QUEEN = 5, KING = 6 };
enum SideCode { WHITE = 0, BLACK = 1 };

// Squares of the castling kings and rooks.
const int A8 = 0, B8 = 1, C8 = 2, D8 = 3, E8 = 4, F8 = 5, G8 = 6, H8 = 7;
const int A1 = 56, B1 = 57, C1 = 58, D1 = 59, E1 = 60, F1 = 61, G1 = 62, H1 = 63;

// Castling rights bits.
enum CastlingRight { WHITE_LONG = 1, WHITE_SHORT = 2, BLACK_LONG = 4, BLACK_SHORT = 8 };

// A move: bits 0-5 from, 6-11 to, 12-14 promotion (1 queen, 2 rook, 3 bishop, 4 knight),
// bit 15 set on castling and en-passant captures. 0 is no move.
typedef short Move;

const int MOVE_SPECIAL = 0x8000;
const int PROMOTION_QUEEN = 1;
const short WHITE_SHORT_CASTLE = (short)0x8FBC;  // e1g1
const short WHITE_LONG_CASTLE = (short)0x8EBC;   // e1c1
const short BLACK_SHORT_CASTLE = (short)0x8184;  // e8g8
const short BLACK_LONG_CASTLE = (short)0x8084;   // e8c8

inline Bitboard squareBit(int square) { return (Bitboard)1 << square; }

inline int moveFrom(int move) { return move & 63; }
inline int moveTo(int move) { return (move >> 6) & 63; }
inline int movePromotion(int move) { return (move >> 12) & 7; }
inline int isSpecialMove(int move) { return (move & MOVE_SPECIAL) != 0; }

// Every generator writes at most this many codes; callers provide this much room.
const int MAX_MOVES = 300;

// Keys kept for the repetition tests; a longer line of play keeps the most recent ones.
const int KEY_HISTORY_SIZE = 1000;

// What a make cannot cheaply reverse: the state from before the move.
struct UNDO {
  int8_t enPassant;    // -1 for none
  int8_t captured;     // the piece taken on the target square, 0 also for en passant
  int8_t castling;
  int8_t kingSquare;   // the mover's king square before the move; set by king moves only
  // Counter and sums as wide as the board's own, so that any value comes back exactly
  // (a set-up with dozens of queens passes 16 bits).
  int32_t fiftyMoves;
  int32_t whiteScore;
  int32_t blackScore;
  uint64_t occupiedR90;
  uint64_t occupiedRU45;
  uint64_t occupiedRD45;
  uint64_t hashKey;
};

// The one position of the program: a square array, a bitboard per piece kind and colour,
// the occupancy in four layouts, the key with its history, and the running material sums.
class Board {
 public:
  uint64_t HashKey;
  uint64_t KeyHistory[KEY_HISTORY_SIZE];  // entry i: the key after the i-th move since set-up
  Bitboard Occupied;
  Bitboard OccupiedR90;
  Bitboard OccupiedRU45;
  Bitboard OccupiedRD45;
  Bitboard BlackKnights;
  Bitboard WhiteKnights;
  Bitboard BlackBishops;
  Bitboard WhiteBishops;
  Bitboard BlackQueens;
  Bitboard WhiteQueens;
  Bitboard BlackPieces;
  Bitboard WhitePieces;
  Bitboard BlackPawns;
  Bitboard WhitePawns;
  Bitboard BlackRooks;
  Bitboard WhiteRooks;
  Bitboard BlackKing;
  Bitboard WhiteKing;
  int8_t Squares[64];
  int EnPassant;   // the square passed over by the last double push, -1 for none
  int Castling;    // castling-rights bits
  int Side;        // side to move
  int FiftyMoves;  // plies since the last capture or pawn move
  int Castled;     // the right's bit of the castling the last move made, else 0
  int WhiteScore;  // material and placement of the white pieces
  int BlackScore;  // material and placement of the black pieces
  int HistoryIndex;  // index of the current key in KeyHistory
  int WhiteKingSquare;
  int BlackKingSquare;

  // Set-up and output.
  void setupBoard(const char* fen);
  int getSide() const { return Side; }
  uint64_t getKey() const { return HashKey; }
  int pieceOnBoard(int square) const { return Squares[square]; }
  int isOccupied(int square) const { return Squares[square] != EMPTY; }
  void printBoard() const;
  void toFen(char* buffer) const;  // room for 82 characters
  Bitboard rotateR90(Bitboard b) const;
  Bitboard rotateUp45(Bitboard b) const;
  Bitboard rotateDown45(Bitboard b) const;

  // Making and unmaking moves.
  UNDO doMove(short move);
  void undoMove(short move, UNDO undo);
  UNDO doNullMove();
  void undoNullMove(UNDO undo);

  // Pseudo-legal move generation into a caller's list of MAX_MOVES; each returns the end.
  short* getMoveList(short* out) const;
  short* getCaptureList(short* out) const;
  short* getOutOfCheck(short* out) const;

  // Attack sets of the line pieces on a square, by the current occupancy.
  Bitboard rookAttacks(int square) const {
    return RowMask255[square][(Occupied >> (square & 56)) & 255] |
           ColumnMask255[square][(OccupiedR90 >> 8 * (square & 7)) & 255];
  }
  Bitboard bishopAttacks(int square) const {
    return DiagonalUpMask255[square][(OccupiedRU45 >> DiagonalUpStart[square]) & DiagonalUpMask[square]] |
           DiagonalDownMask255[square]
                              [(OccupiedRD45 >> DiagonalDownStart[square]) & DiagonalDownMask[square]];
  }

  // Attack queries.
  int inCheck() const;
  int oppInCheck() const;
  Bitboard controlledBy(int side) const;
  int bishopMobility(int square) const;
  int attackTo(int side, int square) const;

  // Legality, draw and result tests.
  int legalPosition() const;
  int checkDraw() const;
  int checkHalfDraw() const;
  const char* checkResult() const;

  // Endgame tablebase bridge (in the search's tablebase code).
  int InitializeTB();
  int EGTBProbe(int ply, int* score);

 private:
  void readRightsAndEnPassant(const char* p);
  void fillBoards();
  void dropUnusableRights();
  template <int Us> void makeMove(int from, int to, int promotion, int special, UNDO& undo);
  template <int Us> void unmakeMove(int from, int to, int promotion, int special, const UNDO& undo);
  template <int Us> short* generateMoves(short* out, short* end) const;
  template <int Us> short* generateCaptures(short* out, short* end) const;
  template <int Us> short* generateEvasions(short* out, short* end) const;
  void startPly(UNDO& undo);
  void takeBackPly(const UNDO& undo);
  template <int Attacker> Bitboard attackersOf(int square) const;
  template <int Us> int kingAttacked() const;
  int countRepetitions(int wanted, int minimumPlies) const;
  void pushKey();
  void popKey();
};

extern Board B;
