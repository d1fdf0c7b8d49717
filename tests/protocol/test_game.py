"""Games played by hand: moves in both notations, take-backs, set-up positions,
refused moves, the engine's answer and the end of a game."""

import re
import unittest

from harness import (NO_SETTINGS, START_BOARD, board_lines, run_engine, skip_setup,
                     xboard_replies)

EMPTY = " " * 8
AFTER_E4 = board_lines("rnbqkbnr", "pppppppp", EMPTY, EMPTY, "    P   ", EMPTY, "PPPP PPP", "RNBQKBNR")
AFTER_E4_E5 = board_lines("rnbqkbnr", "pppp ppp", EMPTY, "    p   ", "    P   ", EMPTY, "PPPP PPP",
                          "RNBQKBNR")
AFTER_E4_E5_NF3 = board_lines("rnbqkbnr", "pppp ppp", EMPTY, "    p   ", "    P   ", "     N  ",
                              "PPPP PPP", "RNBQKB R")


def console_lines(test, commands):
    """Runs `commands` in console mode, the first being new; returns the output
    after the set-up, which begins with the board print before the second line."""
    run = run_engine(commands)
    test.assertEqual(0, run.returncode)
    test.assertEqual([NO_SETTINGS] + START_BOARD, run.lines[:1 + len(START_BOARD)])
    return run.lines[skip_setup(run.lines, 1 + len(START_BOARD)):]


class ConsoleGame(unittest.TestCase):
    def test_moves_and_take_backs_in_force_mode(self):
        lines = console_lines(self, "new\nforce\nusermove e2e4\nsanmove e5\nsanmove Nf3\nundo\nremove\nquit\n")
        self.assertEqual(START_BOARD + START_BOARD + AFTER_E4 + AFTER_E4_E5 + AFTER_E4_E5_NF3 + AFTER_E4_E5
                         + START_BOARD + START_BOARD, lines)

    def test_refused_moves_change_nothing(self):
        lines = console_lines(self, "new\nforce\nusermove e2e4\nusermove e2e4\nusermove e7e5x\n"
                                    "sanmove Ke7\nsanmove e9\nquit\n")
        boards = START_BOARD + START_BOARD + AFTER_E4
        self.assertEqual(boards, lines[:len(boards)])
        rest = lines[len(boards):]
        self.assertEqual(["Illegal move (impossible move): E2E4", "Also known as: 2356"], rest[:2])
        tried = [line for line in rest if line.startswith("tried ")]
        self.assertEqual(40, sum(1 for line in tried if line.startswith("tried move: ")))  # twice Black's 20
        self.assertIn("Illegal move (Illegal Promotion): E7E5X", rest)
        self.assertIn("Illegal move (impossible move): Ke7", rest)
        self.assertIn("Illegal move (move not on the board): e9", rest)
        # After every refusal the board print is the same.
        self.assertEqual(5, sum(1 for i in range(len(rest)) if rest[i:i + len(AFTER_E4)] == AFTER_E4))
        self.assertEqual(AFTER_E4, rest[-len(AFTER_E4):])

    def test_take_backs_from_an_empty_record(self):
        lines = console_lines(self, "new\nundo\nremove\nforce\nusermove d2d4\nremove\nquit\n")
        after_d4 = board_lines("rnbqkbnr", "pppppppp", EMPTY, EMPTY, "   P    ", EMPTY, "PPP PPPP", "RNBQKBNR")
        self.assertEqual(START_BOARD + ["Unable to Undo this move"] + START_BOARD
                         + ["Unable to Retract these moves"] + START_BOARD + START_BOARD + after_d4
                         + ["Unable to Undo this move"] + START_BOARD + START_BOARD, lines)

    def test_mate_by_the_user_ends_the_game(self):
        mated = board_lines("Q      k", EMPTY, "      K ", EMPTY, EMPTY, EMPTY, EMPTY, EMPTY)
        lines = console_lines(self, "new\nsetboard 7k/8/6K1/8/8/8/8/Q7 w - - 0 1\nusermove a1a8\n"
                                    "ping 1\nquit\n")
        result = lines.index("1-0 {White mates}")
        # No board print before the line read at the end of a game; one before the next.
        self.assertEqual(["pong 1"] + mated + mated, lines[result + 1:])

    def test_drawn_position_ends_the_game_without_a_search(self):
        after = board_lines("      k ", EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, "      K ", EMPTY)
        lines = console_lines(self, "new\nsetboard 7k/8/8/8/8/8/6r1/7K w - - 0 1\nusermove h1g2\n"
                                    "usermove h8g8\nquit\n")
        position = board_lines("       k", EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, "      r ", "       K")
        # After the game is over the engine is out of play: a move is only recorded.
        self.assertEqual(START_BOARD + position + ["1/2-1/2 {insufficient material}"] + after + after, lines)


class XboardGame(unittest.TestCase):
    def test_force_mode_game_with_take_backs(self):
        replies = xboard_replies(self, "new\nforce\nusermove e2e4\nusermove e7e5\nusermove g1f3\n"
                                       "usermove b8c6\nremove\nundo\n", board=AFTER_E4)
        self.assertEqual([], replies)

    def test_refused_move_in_xboard_mode(self):
        replies = xboard_replies(self, "new\nforce\nusermove e2e4\nusermove e7e4\n", board=AFTER_E4)
        self.assertEqual(["Illegal move (impossible move): E7E4", "Also known as: 2316"], replies[:2])
        self.assertEqual(20, len(replies) - 2)

    def test_take_back_messages(self):
        replies = xboard_replies(self, "new\nundo\nremove\n")
        self.assertEqual(["Unable to Undo this move", "Unable to Retract these moves"], replies)

    def test_setboard_then_castling_en_passant_and_promotion(self):
        final = board_lines("r   k Q ", EMPTY, "   P    ", EMPTY, EMPTY, EMPTY, EMPTY, "     RK ")
        replies = xboard_replies(self, "new\nforce\nsetboard r3k3/6P1/8/3pP3/8/8/8/4K2R w K d6 0 1\n"
                                       "usermove e5d6\nusermove a8a7\nsanmove O-O\nusermove a7a8\n"
                                       "sanmove g8=Q\n", board=final)
        self.assertEqual([], replies)

    def test_undo_stops_at_the_set_up_position(self):
        position = board_lines("    k   ", EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, "    K  R")
        replies = xboard_replies(self, "new\nforce\nusermove e2e4\nsetboard 4k3/8/8/8/8/8/8/4K2R w K -\n"
                                       "usermove e1g1\nundo\nundo\n", board=position)
        self.assertEqual(["Unable to Undo this move"], replies)

    def test_engine_answers_a_move_outside_force_mode(self):
        for move in ("usermove e2e4", "sanmove e4"):
            with self.subTest(move):
                replies = xboard_replies(self, "new\nlevel 40 1 0\ntime 100\notim 100\n" + move + "\nping 1\n",
                                         board=None)
                moves = [line for line in replies if line.startswith("move ")]
                self.assertEqual(1, len(moves), replies)
                self.assertRegex(moves[0], r"^move [a-h][78][a-h][1-8]$")
                self.assertEqual("pong 1", replies[-1] if replies else None)

    def test_go_makes_the_engine_move(self):
        replies = xboard_replies(self, "new\ntime 100\ngo\nping 2\n", board=None)
        moves = [line for line in replies if line.startswith("move ")]
        self.assertEqual(1, len(moves), replies)
        self.assertTrue(re.match(r"^move [a-h][12][a-h][1-8]$", moves[0]), moves)


if __name__ == "__main__":
    unittest.main()
