"""The engine's own moves as a GUI sees them: thinking lines, mates and their
scores, forced replies, games that end with the engine's move or before it,
and lines that arrive while it searches or ponders.
"""

import time
import unittest

from harness import xboard_replies
from test_input_poll import LONG_CLOCK, PROMPT_SECONDS, REPLY_SECONDS, SHORT_CLOCK, Session, is_move

# The first root move alone has a quiescence tree of minutes: the search must stop inside it.
HUGE_QUIESCENCE = "Qqq2Q2/3Q1Npk/Q1N2b2/qQBrQ2K/3q1B2/2pb1Qq1/5Bq1/R7 w - - 0 1"


def is_book_line(line):
    """The book lookup's own line before every search while no book is open or the book is asked."""
    return line == "no book found" or line.startswith("Book moves: ")


def fields(line):
    return line.split()


def is_thinking(line):
    """A thinking line begins with the ply number; a result text such as 1-0 does not."""
    words = fields(line)
    return bool(words) and words[0].isdigit()


def thinking_lines(lines):
    return [line for line in lines if is_thinking(line)]


class EngineMoves(unittest.TestCase):
    def replies(self, position, *commands):
        """The replies of an engine that is set up at `position` and then given `commands`."""
        script = "new\nsetboard %s\ntime %d\notim %d\n" % (position, SHORT_CLOCK, SHORT_CLOCK)
        lines = xboard_replies(self, script + "".join(c + "\n" for c in commands), board=None)
        return [line for line in lines if not is_book_line(line)]

    def session(self, *commands):
        session = Session()
        self.addCleanup(lambda: session.proc.poll() is None and session.proc.kill())
        session.start(*commands)
        return session

    def test_mate_in_one_is_announced_and_ends_the_game(self):
        # A line after go keeps the input open: at its end the search would stop at once.
        lines = self.replies("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go", "ping 1")
        thinking = thinking_lines(lines)
        self.assertEqual(1, len(thinking), lines)
        self.assertEqual(["0", "29999"], fields(thinking[0])[:2])
        self.assertEqual("a1a8", fields(thinking[0])[4])
        self.assertEqual(["move a1a8"], [line for line in lines if is_move(line)])
        self.assertEqual(["1-0 {White mates}", "pong 1"], lines[-2:])

    def test_mate_in_two_is_announced_and_played_out(self):
        session = self.session("new", "setboard 7k/8/5K2/8/8/8/8/R7 w - - 0 1",
                               "time %d" % LONG_CLOCK, "otim %d" % LONG_CLOCK, "go")
        first = session.wait_for(is_move)
        thinking = thinking_lines(session.seen)
        self.assertEqual(["2", "29997"], fields(thinking[-1])[:2], thinking)
        reply, mate = {"move f6g6": ("h8g8", "move a1a8"), "move f6f7": ("h8h7", "move a1h1")}[first]
        session.send("usermove %s\n" % reply)
        self.assertEqual(mate, session.wait_for(is_move))
        self.assertEqual("29999", fields(thinking_lines(session.seen)[-1])[1])
        session.wait_for(lambda line: line == "1-0 {White mates}")
        session.close()

    def test_a_single_legal_move_is_answered_after_the_first_iteration(self):
        session = self.session("new", "setboard k7/8/8/8/8/8/1r6/K6r w - - 0 1",
                               "time %d" % LONG_CLOCK, "otim %d" % LONG_CLOCK)
        session.ping(1)
        started = time.monotonic()
        session.send("go\n")
        self.assertEqual("move a1b2", session.wait_for(is_move))
        self.assertLess(time.monotonic() - started, PROMPT_SECONDS)
        thinking = thinking_lines(session.seen)
        self.assertEqual(1, len(thinking), thinking)
        self.assertEqual("0", fields(thinking[0])[0])
        session.close()

    def test_no_legal_move_at_the_root(self):
        cases = [("k7/8/1Q6/8/8/8/8/K7 b - - 0 1", "1/2-1/2 {Stalemate}"),
                 ("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "1-0 {White mates}")]
        for position, result in cases:
            with self.subTest(result):
                lines = self.replies(position, "go")
                self.assertEqual(2, len(lines), lines)
                no_move = fields(lines[0])
                self.assertEqual(["0", "-32000"], no_move[:2])
                self.assertEqual("1", no_move[3])
                self.assertEqual(result, lines[1])

    def test_the_engines_move_repeating_a_position_the_third_time_ends_the_game(self):
        moves = ["g1g2", "h8h7", "g2g1", "h7h8", "g1g2", "h8h7", "g2g1"]
        lines = self.replies("5B1k/8/8/8/8/8/8/K5R1 w - - 0 1", "force",
                             *["usermove " + move for move in moves], "go", "ping 1")
        plain = [line for line in lines if not is_thinking(line)]
        self.assertEqual(["move h7h8", "1/2-1/2 {Draw by repetition}", "pong 1"], plain)

    def test_a_drawn_position_is_not_searched(self):
        lines = self.replies("8/8/8/4k3/8/8/8/4K3 w - - 0 1", "go")
        self.assertEqual(["1/2-1/2 {insufficient material}"], lines)

    def test_playother_then_a_user_move_makes_the_engine_answer(self):
        lines = self.replies("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "force",
                             "usermove e2e4", "playother", "ping 1", "usermove e7e5", "ping 2")
        self.assertEqual("pong 1", lines[0], "playother alone does not start a search")
        moves = [line for line in lines if is_move(line)]
        self.assertEqual(1, len(moves), lines)
        self.assertIn(moves[0][6], "12", "the engine plays White, the side that was not to move")
        self.assertEqual("pong 2", lines[-1])

    def test_the_move_budget_follows_the_clock(self):
        # 1140 centiseconds, no level: (1140 - 500) / 32 = 20 centiseconds for the move.
        lines = self.replies("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "time 1140", "go",
                             "ping 1")
        thinking = thinking_lines(lines)
        self.assertLessEqual(2, len(thinking), lines)
        self.assertLessEqual(int(fields(thinking[-1])[2]), 100, thinking[-1])
        self.assertEqual(1, len([line for line in lines if is_move(line)]))

    def test_go_and_playother_plan_with_the_clock_sent_for_the_engine(self):
        # As xboard starts a game in which the engine plays White: 5 s on its clock, 5 minutes
        # on the opponent's. The budget is 0, so the move comes after the deadline's floor.
        for commands in (("force", "level 0 5 0", "time 500", "otim 30000", "go"),
                         ("force", "usermove e2e4", "level 0 5 0", "time 500", "otim 30000", "playother",
                          "usermove e7e5")):
            with self.subTest(commands[-2]):
                lines = self.replies("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", *commands,
                                     "ping 1")
                thinking = thinking_lines(lines)
                self.assertLessEqual(int(fields(thinking[-1])[2]), 60, thinking[-1])
                self.assertEqual(1, len([line for line in lines if is_move(line)]), lines)
                self.assertEqual("pong 1", lines[-1])

    def test_question_mark_plays_at_once(self):
        session = self.session("new", "time %d" % LONG_CLOCK, "otim %d" % LONG_CLOCK, "go")
        session.wait_for_thinking(2)
        started = time.monotonic()
        session.send("?\n")
        move = session.wait_for(is_move)
        self.assertLess(time.monotonic() - started, PROMPT_SECONDS)
        # The move played is the best one of the last thinking line.
        self.assertEqual("move " + fields(thinking_lines(session.seen)[-1])[4], move)
        session.wait_for(lambda line: line.startswith("NPS: "))
        session.close()

    def test_force_during_the_search_leaves_the_position_unchanged(self):
        session = self.session("new", "time %d" % LONG_CLOCK, "otim %d" % LONG_CLOCK, "go")
        session.wait_for_thinking(1)
        session.send("force\nping 1\n")
        session.wait_for(lambda line: line == "pong 1")
        self.assertFalse([line for line in session.seen if is_move(line)])
        # White is still to move: the engine, told to go again, plays a white move.
        session.send("time %d\ngo\n" % SHORT_CLOCK)
        move = session.wait_for(is_move)
        self.assertIn(move[6], "12", move)
        session.close()

    def test_pondering_ends_at_the_next_line_which_is_then_carried_out(self):
        session = self.session("hard", "new", "time %d" % SHORT_CLOCK, "otim %d" % SHORT_CLOCK, "usermove e2e4")
        session.wait_for(is_move)
        pondering = session.wait_for(lambda line: line.startswith("pondering"))
        self.assertTrue(pondering.startswith("pondering0 "), pondering)
        session.wait_for_thinking(2)  # pondering goes on with no input
        started = time.monotonic()
        session.ping(7)
        self.assertLess(time.monotonic() - started, PROMPT_SECONDS)
        session.close()


    def test_the_deadline_or_a_question_mark_stops_a_search_inside_the_quiescence_search(self):
        # Clocks of 5 s and 0 leave the deadline floor alone; with a long clock "?" stops it.
        for clock, line in ((500, None), (0, None), (LONG_CLOCK, "?")):
            with self.subTest(clock=clock, line=line):
                session = self.session("new", "setboard " + HUGE_QUIESCENCE, "time %d" % clock,
                                       "otim %d" % clock, "go")
                if line:
                    session.drain(0.5)
                    session.send(line + "\n")
                started = time.monotonic()
                session.wait_for(is_move)
                self.assertLess(time.monotonic() - started, PROMPT_SECONDS)
                session.close()

    def test_a_search_that_the_end_of_input_follows_at_once_plays_at_once(self):
        # An unfinished last line is no command: it keeps nobody waiting for the search.
        for last_line in ("", "quit"):
            with self.subTest(last_line=last_line):
                script = "new\ntime 100000000\notim 100000000\ngo\n" + last_line
                lines = [line for line in xboard_replies(self, script, board=None) if not is_book_line(line)]
                self.assertEqual("move ", lines[-2][:5], lines)
                self.assertTrue(lines[-1].startswith("NPS: "), lines)

    def test_a_side_without_a_king_plays_on_whatever_stood_before(self):
        # The black pawn attacks e1, where the start position's white king stood.
        for before in ("", "setboard 7K/8/8/8/8/8/8/k7 w - - 0 1\n"):
            with self.subTest(before=before):
                script = "new\n%ssetboard 4k3/8/8/8/8/8/3p4/R7 w - - 0 1\ntime %d\notim %d\ngo\nping 1\n" % (
                    before, SHORT_CLOCK, SHORT_CLOCK)
                lines = [line for line in xboard_replies(self, script, board=None) if not is_book_line(line)]
                plain = [line for line in lines if not is_thinking(line) and not line.startswith("NPS: ")]
                self.assertEqual(2, len(plain), lines)
                self.assertTrue(is_move(plain[0]), lines)
                self.assertEqual("pong 1", plain[1])

    def test_the_end_of_input_during_a_search_ends_the_program(self):
        session = self.session("new", "time 100000000", "otim 100000000", "go")
        session.wait_for_thinking(2)
        started = time.monotonic()
        session.proc.stdin.close()
        self.assertEqual(0, session.proc.wait(timeout=REPLY_SECONDS))
        self.assertLess(time.monotonic() - started, PROMPT_SECONDS)
        session.close()


if __name__ == "__main__":
    unittest.main()
