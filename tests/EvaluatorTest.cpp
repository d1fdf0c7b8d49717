#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "board/Board.h"
#include "board/Tables.h"
#include "search/Computer.h"
#include "search/Evaluator.h"
#include "tests/BoardTestSupport.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

using boardtest::squareOf;

// Builds FEN text from a list of men such as "Kh8 kh1 Pe4" (FEN letter, then square).
std::string fenOf(const std::string& men, char side) {
  char grid[64];
  for (char& c : grid) c = 0;
  std::istringstream in(men);
  for (std::string man; in >> man;) grid[squareOf(man.c_str() + 1)] = man[0];
  std::string fen;
  for (int row = 0; row < 8; row++) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const char c = grid[8 * row + file];
      if (!c) {
        empty++;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (row < 7) fen += '/';
  }
  return fen + ' ' + side + " - - 0 1";
}

// The same men with the colours exchanged and the board turned top to bottom.
std::string mirrored(const std::string& men) {
  std::istringstream in(men);
  std::string out;
  for (std::string man; in >> man;) {
    const char letter = std::isupper(man[0]) ? std::tolower(man[0]) : std::toupper(man[0]);
    out += std::string(1, letter) + man[1] + char('9' - (man[2] - '0')) + ' ';
  }
  return out;
}

// Material term: the sum difference, scaled up as material comes off.
int materialTerm(int white, int black) {
  const int scale = 5000000 / ((white + black) / 2 + 45000);
  return (white - black) * scale / 100;
}

int sideTerm() { return B.Side == 0 ? 10 : -10; }

int whiteView() { return B.Side == 1 ? -Eval.evaluate() : Eval.evaluate(); }

// The evaluation from White's view without the material and side-to-move terms.
int positional() { return whiteView() - materialTerm(B.WhiteScore, B.BlackScore) - sideTerm(); }

int mobility(const char* name) { return B.bishopMobility(squareOf(name)); }

// White's bishop base (-15 each) and both colours' mobility terms on the board.
int bishopBaseAndMobility() {
  int score = 0;
  for (Bitboard b = B.WhiteBishops; b; b &= b - 1) score += -15 + 2 * B.bishopMobility(__builtin_ctzll(b));
  for (Bitboard b = B.BlackBishops; b; b &= b - 1) score -= 2 * B.bishopMobility(__builtin_ctzll(b));
  return score;
}

// Men to place, the score they are expected to give, and why.
struct MenCase {
  const char* men;
  int expected;
  const char* why;
};

class EvaluatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { precalculateBitboards(); }

  void setup(const std::string& fen) { B.setupBoard(fen.c_str()); }
  void place(const std::string& men, char side = 'w') { setup(fenOf(men, side)); }
  // Kings on h8 (White) and h1 (Black) score nothing while each side's sum
  // stays at most 1599: off their home ranks they get no shelter, and the
  // centralisation bonus of a corner is 0.
  void placeWithCornerKings(const std::string& men, char side = 'w') { place("Kh8 kh1 " + men, side); }
};

TEST_F(EvaluatorTest, StartPositionScoresSideToMoveAndWhiteBishopBase) {
  // Equal material, kings and mobilities cancel; all 16 pawns connected
  // (+40 and -40); left: side to move and the two white bishops' -15 each.
  setup(START);
  EXPECT_EQ(3835, B.WhiteScore);
  EXPECT_EQ(-20, Eval.evaluate());  // +10 - 30
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(40, Eval.evaluate());  // -(-10 - 30)
}

TEST_F(EvaluatorTest, MaterialIsScaledUpAsMaterialComesOff) {
  // A lone queen on d1 (965): scale 5000000 / (482 + 45000) = 109, M = 965 * 109 / 100 = 1051.
  placeWithCornerKings("Qd1");
  EXPECT_EQ(965, B.WhiteScore);
  EXPECT_EQ(1051 + 10, Eval.evaluate());
  placeWithCornerKings("Qd1", 'b');
  EXPECT_EQ(-(1051 - 10), Eval.evaluate());
  // The black queen on d8: M = -105185 / 100 truncates toward zero to -1051.
  placeWithCornerKings("qd8", 'b');
  EXPECT_EQ(965, B.BlackScore);
  EXPECT_EQ(1051 + 10, Eval.evaluate());
  // Bare kings: nothing but the side to move.
  placeWithCornerKings("");
  EXPECT_EQ(10, Eval.evaluate());
}

TEST_F(EvaluatorTest, SumsBeyondThePlainScoresAreHeldAtTheirEdge) {
  // 62 white queens against a bare king: M alone exceeds 32767. Kings: the
  // white king's table value is weighted by Black's sum 0, the black king on h1
  // is off its home ranks, its centre bonus 0; White's sum gives no bonus.
  std::string fen = "QQQQQQQK/";
  for (int row = 1; row < 7; row++) fen += "QQQQQQQQ/";
  setup(fen + "QQQQQQQk w - - 0 1");
  ASSERT_GT(materialTerm(B.WhiteScore, 0) + 10, 32767);
  EXPECT_EQ(MATE_BOUND, Eval.evaluate());
  B.Side = 1;
  EXPECT_EQ(-MATE_BOUND, Eval.evaluate());
}

TEST_F(EvaluatorTest, TheMostMaterialAGameCanHaveKeepsItsSum) {
  // Nine queens and every other white piece against a bare king: far inside the range.
  setup("7k/8/8/8/8/8/NNBBRRQQ/QQQQQQQK w - - 0 1");
  const int score = Eval.evaluate();
  EXPECT_GT(score, 10000);
  EXPECT_LT(score, MATE_BOUND / 2);
}

struct BoundCase {
  int white, black;
  int whiteCentre;  // bonus of the white king on d4 (60) when White's sum is at most 1599
  int whiteTable;   // KingPenaltyW of d4 (-50) when White's sum is above 1600
  int blackCentre;  // bonus of the black king on e6 (56) when Black's sum is at most 1599
  int blackTable;   // KingPenaltyB of e6 (-50) when Black's sum is above 1600
};

TEST_F(EvaluatorTest, MaterialBoundsOfKingPlacementAndCentralisation) {
  // Kings d4 and e6 stand off their home ranks: only the placement table or
  // the centralisation bonus applies, never both, and neither at exactly 1600.
  const BoundCase cases[] = {
      {1599, 1000, 60, 0, 56, 0},  {1600, 1000, 0, 0, 56, 0},  {1601, 1000, 0, -50, 56, 0},
      {1000, 1599, 60, 0, 56, 0},  {1000, 1600, 60, 0, 0, 0},  {1000, 1601, 60, 0, 0, -50},
      {1601, 1601, 0, -50, 0, -50}, {3000, 1600, 0, -50, 0, 0},
  };
  for (const BoundCase& c : cases) {
    place("Kd4 ke6");
    B.WhiteScore = c.white;
    B.BlackScore = c.black;
    EXPECT_EQ(c.whiteTable, Eval.evalKing(0)) << c.white;
    EXPECT_EQ(c.blackTable, Eval.evalKing(1)) << c.black;
    // Each king's score is weighted by the other side's sum.
    const int expected = materialTerm(c.white, c.black) + c.whiteTable * c.black / 4000 -
                         c.blackTable * c.white / 4000 + 10 + c.whiteCentre - c.blackCentre;
    EXPECT_EQ(expected, Eval.evaluate()) << c.white << " " << c.black;
  }
}

struct KingCase {
  const char* men;
  int side;
  int expected;
  const char* why;
};

TEST_F(EvaluatorTest, KingShelter) {
  // All sums stay at most 1600, so no placement table: the shelter alone.
  const KingCase cases[] = {
      {"Kg1 Pf2 Pg2 Ph2 ka8", 0, -60 + 15 + 15 + 15, "wing, three pawns on rank 2"},
      {"Kg1 Pf3 Pg2 Ph3 ka8", 0, -60 + 10 + 15 + 10, "rank 3 pawns count 10"},
      {"Kg1 Pf2 Pf3 ka8", 0, -60 + 15, "rank 2 and 3 on one file: 15 only"},
      {"Kh2 Pf2 Pg4 Ph3 ka8", 0, -60 + 15 + 10, "king on rank 2; g4 is too far"},
      {"Kg1 Pf2 Pg2 Ph2 ka8 pg5", 0, -60 + 45 + 10, "enemy pawn on a wing file"},
      {"Kg1 ka8 pf7 pg6 ph2", 0, -60 + 30, "enemy pawns on all three wing files"},
      {"Kb1 Pa2 Pb3 Pc2 Pd2 ka8 pc5", 0, -60 + 15 + 10 + 15 + 10, "queen side; d-file ignored"},
      {"Ke1 Pd2 Pe2 Pf2 ka8", 0, -40 + 5 + 10 + 5, "centre, pawns on d, e, f"},
      {"Kd1 Pc4 Pd5 Pe3 ka8 pc6 pe7", 0, -40 + 5 + 10 + 5 + 5 + 5, "centre, pawns anywhere on the files"},
      {"Kd2 Pa2 Ph2 ka8", 0, -40, "centre, no pawn near"},
      {"Kg3 Pf2 Pg2 Ph2 ka8", 0, 0, "rank 3: no shelter"},
      {"kg8 pf7 pg7 ph7 Ka1", 1, -60 + 45, "black wing"},
      {"kg8 pf6 pg7 ph6 Ka1 Pg2", 1, -60 + 10 + 15 + 10 + 10, "black rank 6 pawns, white pawn on g"},
      {"kb7 pa7 pb6 pc7 Ka1", 1, -60 + 15 + 10 + 15, "black king on rank 7"},
      {"kd8 pc7 pd7 pe7 Ka1 Pe2", 1, -40 + 20 + 5, "black centre"},
      {"kg6 pf7 pg7 ph7 Ka1", 1, 0, "black rank 6: no shelter"},
      {"kg1 pf2 pg2 ph2 Ka8", 1, 0, "black king on White's back rank"},
  };
  for (const KingCase& c : cases) {
    place(c.men);
    ASSERT_LE(c.side == 0 ? B.WhiteScore : B.BlackScore, 1600);
    EXPECT_EQ(c.expected, Eval.evalKing(c.side)) << c.why;
  }
}

TEST_F(EvaluatorTest, KingTableAndShelterAddUp) {
  // Above 1600 the placement table comes first: g1 50, e1 0, b8 25 for Black.
  place("Kg1 Pf2 Pg2 Ph2 kb8 pa7 pb7 pc7");
  B.WhiteScore = B.BlackScore = 1601;
  EXPECT_EQ(50 - 60 + 45, Eval.evalKing(0));
  EXPECT_EQ(25 - 60 + 45, Eval.evalKing(1));
  setup(START);
  // e1: table 0, centre -40 + 20, black pawns on d, e and f +15.
  EXPECT_EQ(-5, Eval.evalKing(0));
  EXPECT_EQ(-5, Eval.evalKing(1));
}

TEST_F(EvaluatorTest, BlackKingTableIsWhitesTurnedTopToBottom) {
  // White's: -50 on ranks 8 to 3, -25 on rank 2, rank 1 as listed here.
  const int backRank[8] = {0, 25, 50, -25, 0, -25, 50, 25};
  for (int s = 0; s < 64; s++) {
    const int row = s / 8;
    EXPECT_EQ(row == 7 ? backRank[s % 8] : row == 6 ? -25 : -50, KingPenaltyW[s]) << s;
    EXPECT_EQ(KingPenaltyW[s], KingPenaltyB[s ^ 56]) << s;
  }
}

TEST_F(EvaluatorTest, DoubledPawnsCostOncePerFile) {
  // A black pawn on a8 stops every white a-pawn from being passed and is
  // itself not passed; no pawn has a neighbour, so only the file count applies.
  const char* whitePawns[] = {"Pa2", "Pa2 Pa3", "Pa2 Pa3 Pa4", "Pa2 Pa3 Pa4 Pa5", "Pa2 Pa3 Pa4 Pa5 Pa6"};
  const int cost[] = {0, 25, 100, 175, 175};
  for (int n = 0; n < 5; n++) {
    placeWithCornerKings(std::string("pa8 ") + whitePawns[n]);
    EXPECT_EQ(-cost[n], positional()) << n + 1 << " white pawns";
    placeWithCornerKings(mirrored(std::string("pa8 ") + whitePawns[n]), 'b');
    EXPECT_EQ(cost[n], positional()) << n + 1 << " black pawns";
  }
  // Two files doubled cost twice.
  placeWithCornerKings("pa8 pc8 Pa2 Pa3 Pc2 Pc3");
  EXPECT_EQ(-50, positional());
}

TEST_F(EvaluatorTest, PassedPawnsCountTheirAdvance) {
  const MenCase cases[] = {
      {"Pe2", 5 * 2, "rank 2"},
      {"Pe4", 5 * 4, "rank 4"},
      {"Pb7", 5 * 7, "rank 7"},
      {"pe7", -5 * 1, "black rank 7, one less than the mirrored white pawn"},
      {"pe5", -5 * 3, "black rank 5"},
      {"pb2", -5 * 6, "black rank 2"},
      {"Pe4 pe5", 0, "blocked on its file: neither passed"},
      {"Pe4 pd5", 0, "held by a pawn on a neighbouring file in front"},
      {"Pe4 pd3", 5 * 4 - 5 * 5, "an enemy pawn behind does not hold it back"},
  };
  for (const MenCase& c : cases) {
    placeWithCornerKings(c.men);
    EXPECT_EQ(c.expected, positional()) << c.why;
  }
}

TEST_F(EvaluatorTest, PassedPawnFactorFollowsTheBishopsOfItsSquareSet) {
  // White pawn b7 (odd square): its set is BlackSquares. Black pawn b2 (odd):
  // Black takes the reverse, WhiteSquares. The bishops bring their own terms
  // too: the pawn-set count (b7 and b2 stand in BlackSquares), and the base
  // and mobility terms, taken from the board after set-up.
  const MenCase cases[] = {
      {"Pb7 bd8", 4 * 7 - 1, "enemy bishop on the pawn's set: factor 4"},
      {"Pb7 Bd1", 7 * 7 - 1, "own bishop on the pawn's set: factor 7"},
      {"Pb7 bd8 Bd1", 6 * 7 - 2, "both: factor 6"},
      {"Pb7 bc8 Bc1", 5 * 7, "bishops on the other set: factor 5"},
      {"pb2 Bc1", -4 * 6, "black pawn, white bishop on WhiteSquares: factor 4"},
      {"pb2 Bd1", -5 * 6 + 1, "black pawn, white bishop on the pawn's own square's set: factor 5"},
      {"pb2 bc8", -7 * 6, "black pawn, black bishop on WhiteSquares: factor 7"},
  };
  for (const MenCase& c : cases) {
    placeWithCornerKings(c.men);
    EXPECT_EQ(c.expected + bishopBaseAndMobility(), positional()) << c.why;
  }
}

TEST_F(EvaluatorTest, ConnectedPawnsLookBesideAndBehind) {
  // Every pawn here is passed (no enemy pawn), so its advance counts as well.
  const MenCase cases[] = {
      {"Pd2 Pe2", 10 + 10 + 5 + 5, "side by side: both connected"},
      {"Pd3 Pe2", 15 + 10 + 5, "d3 sees e2 one rank behind; e2 sees nothing in front"},
      {"Pd4 Pe2", 20 + 10 + 5, "two ranks behind still counts"},
      {"Pd5 Pe2", 25 + 10, "three ranks behind does not"},
      {"Pd2 Pf2", 10 + 10, "a file apart: not connected"},
      {"pd7 pe7", -5 - 5 - 5 - 5, "black side by side"},
      {"pd6 pe7", -10 - 5 - 5, "black d6 sees e7 behind it"},
  };
  for (const MenCase& c : cases) {
    placeWithCornerKings(c.men);
    EXPECT_EQ(c.expected, positional()) << c.why;
  }
}

TEST_F(EvaluatorTest, RooksOnOpenFilesAndTheSeventhRank) {
  const MenCase cases[] = {
      {"Rd1 Pd4 pd5", 0, "own pawn on the file (both pawns blocked)"},
      {"Rd1 pd5", 10 - 15, "only an enemy pawn: +10; the black pawn is passed (-15)"},
      {"Ra1", 15, "no pawn on the file"},
      {"Ra7", 15 + 20, "open file and rank 7"},
      {"Ra7 Pa2 pa3", 20, "own pawn on the file: rank 7 only (pawns blocked)"},
      {"rd8 Pd4 pd5", 0, "black rook behind its own pawn"},
      {"rd8 Pd4", -10 + 20, "black rook, only a white pawn on the file (passed, +20)"},
      {"ra8", -15, "black rook on an open file"},
      {"ra2", -15 - 20, "black rook on rank 2"},
  };
  for (const MenCase& c : cases) {
    placeWithCornerKings(c.men);
    EXPECT_EQ(c.expected, positional()) << c.why;
  }
}

TEST_F(EvaluatorTest, BishopBaseIsWhiteOnly) {
  // d4 sees 13 squares (h8's king ends one diagonal); the mirrored black bishop on d5 as well.
  placeWithCornerKings("Bd4");
  ASSERT_EQ(13, mobility("d4"));
  EXPECT_EQ(-15 + 2 * 13, positional());
  placeWithCornerKings("bd5");
  ASSERT_EQ(13, mobility("d5"));
  EXPECT_EQ(-2 * 13, positional());
}

TEST_F(EvaluatorTest, BishopPairIsCountedByTheLowerBishop) {
  // Bishops are visited lowest square first and each looks only at the
  // bishops on higher squares next to it, so the order decides the count.
  struct Case {
    const char* men;
    int pair;       // White's bishops as given
    int blackPair;  // the mirror image, Black's bishops
    const char* why;
  };
  const Case cases[] = {
      {"Bd4 Be4", 20, 20, "adjacent pair scores once"},
      {"Bd4 Bf4", 0, 0, "not adjacent"},
      {"Bd4 Be5", 20, 20, "diagonally adjacent"},
      // d5 (lowest) sees c4 and e4: +20 once; c4 does not touch e4. Mirrored
      // to c5, e5, d4: c5 sees d4, and e5 sees d4 as well: twice.
      {"Bd5 Bc4 Be4", 20, 40, "three bishops, the lowest touching the other two"},
      {"Bc4 Bd4 Be4", 40, 40, "a chain of three: two pairs"},
  };
  for (const Case& c : cases) {
    placeWithCornerKings(c.men);
    // Without pawns the pawn-set terms are 0.
    EXPECT_EQ(c.pair + bishopBaseAndMobility(), positional()) << c.why;
    placeWithCornerKings(mirrored(c.men));
    EXPECT_EQ(-c.blackPair + bishopBaseAndMobility(), positional()) << c.why << " (black)";
  }
}

TEST_F(EvaluatorTest, PawnsCountAgainstEachSquareSetThatHoldsABishop) {
  // Pawns: white d4 and f4 (BlackSquares), black e5 (WhiteSquares); all
  // blocked by e5, none connected. WhiteSquares: 1 black - 0 white = +1;
  // BlackSquares: 0 black - 2 white = -2, once for each colour with a bishop
  // there. No two bishops of one colour stand next to each other.
  const MenCase cases[] = {
      {"", 0, "no bishop"},
      {"Bc1", 1, "white bishop on WhiteSquares"},
      {"Bb1", -2, "white bishop on BlackSquares"},
      {"Bc1 Be1", 1, "two white bishops on one set count once"},
      {"Bc1 Bf1", 1 - 2, "white bishops on both sets"},
      {"bc8", 1, "black bishop: the same sign as White's"},
      {"Bc1 bc8", 2, "both colours on WhiteSquares: counted twice"},
      {"Bb1 bb8 be8", -2 - 2 + 1, "both colours on BlackSquares, Black also on WhiteSquares"},
  };
  for (const MenCase& c : cases) {
    placeWithCornerKings(std::string("Pd4 Pf4 pe5 ") + c.men);
    EXPECT_EQ(c.expected + bishopBaseAndMobility(), positional()) << c.why;
  }
}

struct SymmetryCase {
  const char* men;
  int asymmetry;  // White's view of the men plus White's view of their mirror image
  const char* why;
};

TEST_F(EvaluatorTest, ColourSymmetryAndItsTwoExceptions) {
  // The mirror image exchanges the colours, turns the board top to bottom and
  // passes the move, so every symmetric term cancels between the two White
  // views. Two terms are not symmetric: White's bishop base (-15 for each
  // bishop of either colour, as the mirror turns Black's bishops into White's)
  // and the passed pawns (+5 for each, Black's count being one rank short).
  const SymmetryCase cases[] = {
      {"Kg1 Pa2 Pd3 Pd4 Pf2 Pg2 Ph3 Ra1 Qd1 Nc3 kc8 pa6 pb7 pc7 pd5 pf7 pg7 ph6 re8 nf6", 0,
       "shelters, doubled pawns, rooks, king tables"},
      {"Ke1 Pe4 Pf4 Rh7 Nd4 kg8 pe5 pf5 rb8 qa5", 0, "centre king, blocked pawns, rook on rank 7"},
      {"Kd4 ke6 Nb1 nb8", 0, "endgame kings"},
      {"Kg1 Pa2 pa7 Bc4 kg8 bf5", -30, "one bishop each"},
      {"Kg1 Bc4 Bd3 kg8 nc6", -30, "White's pair"},
      {"Kg1 Pa4 kg8 pa5 ph3", 5, "one passed pawn"},
      {"Kg1 Pb6 Pc4 kg8 pf3", 15, "three passed pawns"},
  };
  for (const SymmetryCase& c : cases) {
    for (char side : {'w', 'b'}) {
      place(c.men, side);
      const int original = whiteView();
      place(mirrored(c.men), side == 'w' ? 'b' : 'w');
      EXPECT_EQ(c.asymmetry, original + whiteView()) << c.why << ", side " << side;
    }
  }
}

TEST_F(EvaluatorTest, CountsOfMen) {
  place("Kg1 Pf2 Pg2 Ph2 kg8 rd8");
  EXPECT_EQ(4, Eval.numAllPieces(0));  // king and three pawns: the null move still passes "> 3"
  EXPECT_EQ(2, Eval.numAllPieces(1));
  EXPECT_EQ(1, Eval.numPieces(0));
  EXPECT_EQ(2, Eval.numPieces(1));
  place("Kg1 kg8");
  EXPECT_EQ(1, Eval.numAllPieces(0));
  EXPECT_EQ(1, Eval.numAllPieces(1));
}

TEST_F(EvaluatorTest, DistanceIsTheLargerSignedDifference) {
  EXPECT_EQ(7, Eval.distanceCalc(squareOf("a1"), squareOf("a8")));   // rows 7 - 0
  EXPECT_EQ(0, Eval.distanceCalc(squareOf("a8"), squareOf("a1")));   // rows -7, files 0
  EXPECT_EQ(-1, Eval.distanceCalc(squareOf("d5"), squareOf("e4")));  // rows -1, files -1
  EXPECT_EQ(3, Eval.distanceCalc(squareOf("e4"), squareOf("b6")));   // rows 2, files 3
}

}  // namespace
