"""Lines that arrive while the engine searches or ponders.

The engine is driven as a GUI drives it: lines are written one at a time while
its replies are read. The Windows build runs through the relay that the harness
puts before it, so that its standard input is a Windows pipe as under WinBoard.
"""

import os
import queue
import re
import subprocess
import tempfile
import threading
import time
import unittest

from harness import START_BOARD, emulated, program_command

# Clocks in centiseconds: a search with LONG_CLOCK plans about half a minute, far
# beyond the few seconds in which a line typed during it must act; SHORT_CLOCK
# gives a search of a fraction of a second.
LONG_CLOCK = 100000
SHORT_CLOCK = 1000
REPLY_SECONDS = 20
PROMPT_SECONDS = 5  # a line that must act at once, or a search that nothing holds, has this time
THINKING_LINE = re.compile(r"(?:pondering)?(\d+) -?\d+ \d+ \d+ ")


class Session:
    """One running engine: lines go in one at a time, reply lines are collected as they come."""

    def __init__(self):
        self.cwd = tempfile.TemporaryDirectory()
        self.proc = subprocess.Popen(program_command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=self.cwd.name)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("latin-1").rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        self.proc.stdin.write(text.encode("latin-1"))
        self.proc.stdin.flush()

    def wait_for(self, predicate, seconds=REPLY_SECONDS):
        """The first further line for which predicate holds; every line on the way is kept in seen."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(left, 0.01))
            except queue.Empty:
                raise AssertionError("no awaited line within %s s after %r" % (seconds, self.seen[-5:]))
            if line is None:
                raise AssertionError("output ended after %r" % self.seen[-5:])
            self.seen.append(line)
            if predicate(line):
                return line

    def wait_for_thinking(self, ply=None):
        """Waits for a thinking line (of the given ply): the engine is then inside its search."""
        def thinking(line):
            found = THINKING_LINE.match(line)
            return found is not None and (ply is None or found.group(1) == str(ply))
        return self.wait_for(thinking)

    def drain(self, seconds):
        """Keeps in seen every line that comes within the given time."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.05)
            except queue.Empty:
                continue
            if line is None:
                self.lines.put(None)
                return
            self.seen.append(line)

    def ping(self, token):
        """Sends ping and waits for the engine's pong."""
        self.send("ping %s\n" % token)
        return self.wait_for(lambda line: line == "pong %s" % token)

    def start(self, *commands):
        self.send("xboard\n")
        self.wait_for(lambda line: line == "feature done=1")
        self.send("".join(command + "\n" for command in commands))

    def close(self):
        """Ends the input and waits for the program to end."""
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=REPLY_SECONDS)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
        while self.lines.get(timeout=REPLY_SECONDS) is not None:
            pass
        self.proc.stdout.close()
        self.cwd.cleanup()


def is_move(line):
    return line.startswith("move ")


def ping_lines(size):
    """Numbered ping lines of `size` bytes in all, newlines included; the last one's token fills up."""
    lines = []
    while size - sum(map(len, lines)) >= 2 * len("ping 999\n"):
        lines.append("ping %d\n" % len(lines))
    left = size - sum(map(len, lines))
    return lines + ["ping " + "9" * (left - len("ping \n")) + "\n"]


class InputDuringSearch(unittest.TestCase):
    def session(self, *commands):
        session = Session()
        self.addCleanup(lambda: session.proc.poll() is None and session.proc.kill())
        session.start(*commands)
        return session

    def searching(self, position=None):
        """An engine searching as White with a long clock, once its second iteration is reported."""
        commands = ["new"] + (["setboard " + position] if position else [])
        session = self.session(*commands, "time %d" % LONG_CLOCK, "otim %d" % LONG_CLOCK, "go")
        session.wait_for_thinking(1)
        return session

    def assert_no_move_then_pong(self, session, token):
        session.ping(token)
        self.assertEqual([], [line for line in session.seen if is_move(line)])

    def test_question_mark_plays_the_best_move_so_far(self):
        session = self.searching()
        session.send("?\n")
        session.wait_for(is_move)
        session.wait_for(lambda line: line.startswith("NPS: "))
        session.ping(1)
        session.close()
        self.assertEqual(0, session.proc.returncode)

    def test_force_and_result_stop_the_search_without_a_move(self):
        for stop in ("force", "Force", "result 1-0 {White wins on time}", "RESULT *"):
            with self.subTest(stop):
                session = self.searching()
                session.send(stop + "\n")
                self.assert_no_move_then_pong(session, "2")
                session.send("usermove e2e4\n")  # force mode: the move is recorded, not answered
                self.assert_no_move_then_pong(session, "3")
                session.close()

    def test_dropped_lines_leave_the_search_running(self):
        dropped = ["quit", "new", "usermove e7e5", "time 10", "otim 10", "ping 4", "easy", "", "? ", " ?",
                   "force now", "post"]
        session = self.searching()
        session.send("".join(line + "\n" for line in dropped))
        session.drain(0.5)
        self.assertFalse([line for line in session.seen if is_move(line) or line.startswith("pong")])
        session.send("?\n")
        session.wait_for(is_move)
        session.ping(5)
        self.assertNotIn("pong 4", session.seen, "ping 4 came during the search and is dropped")
        session.close()
        self.assertEqual(0, session.proc.returncode)

    def test_draw_offer_during_the_search_is_answered(self):
        lost = "3qk3/8/8/8/8/8/8/4K3 w - - 0 1"  # White, the engine, is a queen down
        for offer in (True, False):
            with self.subTest(offer=offer):
                session = self.searching(position=lost)
                if offer:
                    session.send("draw\n")
                    session.wait_for_thinking()  # the search goes on after the offer
                session.send("?\n")
                session.wait_for(is_move)
                self.assertEqual(offer, "offer draw" in session.seen, session.seen)
                session.close()

    def test_carriage_return_before_the_newline(self):
        session = self.searching()
        session.send("?\r\n")
        if emulated():
            session.wait_for(is_move)  # the Windows build drops the carriage return
        else:
            session.drain(0.5)  # "?" and a carriage return is not "?"
            self.assertFalse([line for line in session.seen if is_move(line)])
            session.send("?\n")
            session.wait_for(is_move)
        session.close()

    def test_line_sent_with_the_command_is_read_after_the_search(self):
        # The status loop's reader takes "go" and the "?" written with it in one
        # read, so the poll never sees the "?": the search runs its short course and the
        # status loop then reads "?" as a command of its own.
        session = self.session("new", "time %d" % SHORT_CLOCK, "otim %d" % SHORT_CLOCK)
        session.ping(6)
        session.send("go\n?\n")
        session.wait_for(is_move)
        session.wait_for(lambda line: line == "Error '?' in main parse input!")
        session.close()

    def test_line_written_with_the_move_ends_the_ponder_search(self):
        # The status loop's reader takes the ping with the move; the ponder search,
        # which has no deadline, must still end for it.
        session = self.session("hard", "new", "time %d" % SHORT_CLOCK, "otim %d" % SHORT_CLOCK)
        session.ping(1)
        session.send("usermove e2e4\nping 2\n")
        session.wait_for(is_move)
        session.wait_for(lambda line: line == "pong 2")
        session.close()

    # A relay or a network connection can cut a line anywhere. With time 3000 the engine's
    # search has a budget of 0.78 s.
    def moving_in_pieces(self, first_write):
        session = self.session("new", "time 3000", "otim 3000")
        session.ping(1)
        session.send(first_write)
        return session

    def assert_no_complaint(self, session):
        self.assertFalse([line for line in session.seen if line.startswith(("Unknown", "Illegal"))], session.seen)

    def test_a_line_begun_with_the_move_is_read_whole_after_the_search(self):
        session = self.moving_in_pieces("usermove e2e4\npi")
        time.sleep(0.3)
        session.send("ng 5\n")
        time.sleep(1.5)
        session.send("ping 6\n")
        session.wait_for(lambda line: line == "pong 6")
        self.assertIn("pong 5", session.seen)
        self.assertEqual(1, len([line for line in session.seen if is_move(line)]), session.seen)
        self.assert_no_complaint(session)
        session.close()

        # force is read after the search too, and the GUI's next move is played in force mode.
        session = self.moving_in_pieces("usermove e2e4\nfor")
        time.sleep(0.3)
        session.send("ce\n")
        session.wait_for(is_move)
        session.send("usermove d2d4\nquit\n")
        session.drain(REPLY_SECONDS)  # to the end of the output, with the board at the shutdown
        self.assertEqual(1, len([line for line in session.seen if is_move(line)]), session.seen)
        self.assertIn("   PP   ", session.seen, "rank 4 holds the pawns of e2e4 and d2d4")
        self.assert_no_complaint(session)
        session.close()

    def test_a_line_begun_with_the_move_does_not_blind_the_poll(self):
        # With 5 minutes on both clocks the search plans 9.2 s. The head of the ping comes with
        # the move, its rest during the search; the line after it acts at once.
        for stop, moves in (("?", 1), ("force", 0), ("result 1-0 {adjudicated}", 0)):
            with self.subTest(stop):
                session = self.session("new", "time 30000", "otim 30000")
                session.ping(1)
                session.send("usermove e2e4\npi")
                time.sleep(0.5)
                session.send("ng 5\n")
                time.sleep(0.3)
                session.send(stop + "\n")
                if moves:
                    session.wait_for(is_move, seconds=PROMPT_SECONDS)
                session.ping(6)
                self.assertEqual(moves, len([line for line in session.seen if is_move(line)]), session.seen)
                self.assertIn("pong 5", session.seen)
                self.assert_no_complaint(session)
                self.assertNotIn("Error '?' in main parse input!", session.seen)
                session.close()

    def test_the_head_of_a_line_during_the_search_neither_holds_it_nor_is_lost(self):
        # Also a head that ends in a carriage return: the byte after it is not waited for (on
        # Linux the carriage return stays part of the line, and the pong carries it).
        for head, rest in (("pi", "ng 5\n"), ("ping 5\r", "\n")):
            with self.subTest(head):
                session = self.moving_in_pieces("usermove e2e4\n")
                time.sleep(0.3)
                session.send(head)
                session.wait_for(is_move, seconds=PROMPT_SECONDS)  # the rest comes only after the move
                session.send(rest)
                session.wait_for(lambda line: line == "pong 5")
                self.assert_no_complaint(session)
                session.close()

    def test_a_carriage_return_that_ends_a_read_damages_nothing(self):
        # A lone carriage return at the very end of what one read brings, during the search and
        # in the status loop: it stays a byte of its line, and the lines after it are whole.
        session = self.session("new", "time 30000", "otim 30000")  # a search of 9.2 s
        session.ping(1)
        session.send("usermove e2e4\n")
        for piece in ("?\r", "X\n"):
            time.sleep(0.3)
            session.send(piece)
        time.sleep(0.3)
        session.send("?\n")
        session.wait_for(is_move, seconds=PROMPT_SECONDS)
        session.ping(2)
        self.assertEqual(1, len([line for line in session.seen if is_move(line)]), session.seen)
        session.close()

        session = self.session()
        for piece in ("ping 5\r", "Yping 6\n", "ping 7\n"):
            session.send(piece)
            time.sleep(0.3)
        session.wait_for(lambda line: line == "pong 7")
        self.assertIn("pong 5\rYping", session.seen)
        self.assertEqual(["pong 5\rYping", "pong 7"], [line for line in session.seen if "pong" in line])
        session.close()

    def test_a_burst_written_with_the_move_leaves_the_poll_its_room(self):
        # The lines written with the move wait for the status loop, however many a pipe holds,
        # and a line typed during the search still acts at once.
        long_line = "x" * 1023
        four_kb, six_kb = ping_lines(4096), ping_lines(6000)
        cases = (
            ("three long lines and the head of a fourth", "\n".join([long_line] * 3) + "\n" + "x" * 1010,
             ["x" * 20 + "\n"], "?", 1, ["Unknown Command: " + long_line] * 4),
            ("4096 bytes of pings", "".join(four_kb), [], "force", 0, ["pong " + ping[5:-1] for ping in four_kb]),
            ("6000 bytes of pings", "".join(six_kb), [], "?", 1, ["pong " + ping[5:-1] for ping in six_kb]),
        )
        for name, burst, later, stop, moves, replies in cases:
            with self.subTest(name):
                session = self.session("new", "time 30000", "otim 30000")
                session.ping("first")
                session.send("usermove e2e4\n" + burst)
                for piece in later:
                    time.sleep(0.3)
                    session.send(piece)
                time.sleep(0.3)
                started = time.monotonic()
                session.send(stop + "\n")
                session.ping("last")
                self.assertLess(time.monotonic() - started, PROMPT_SECONDS, "the stop was not heard")
                self.assertEqual(moves, len([line for line in session.seen if is_move(line)]), session.seen[-5:])
                after_move = session.seen[session.seen.index("pong first") + 1:]
                answers = [line for line in after_move if line.startswith(("Unknown", "pong"))]
                self.assertEqual(replies + ["pong last"], answers, "every waiting line is read, once and in order")
                self.assertNotIn("Error '?' in main parse input!", session.seen)
                session.close()

    def test_a_carriage_return_written_with_the_move_begins_a_line_of_the_status_loop(self):
        # The empty line it begins ends during the search, and is read after it (on Linux the
        # carriage return is part of it, which the reply's line end hides).
        session = self.moving_in_pieces("usermove e2e4\n\r")
        time.sleep(0.3)
        session.send("\n")
        session.wait_for(is_move)
        session.wait_for(lambda line: line == "Unknown Command: ")
        session.close()

    @unittest.skipUnless(emulated(), "on Linux a Ctrl-Z is a byte of its line")
    def test_a_ctrl_z_written_with_the_command_ends_the_input(self):
        for command in ("usermove e2e4", "go"):
            with self.subTest(command):
                session = self.session("new", "time 30000", "otim 30000")
                session.ping(1)
                started = time.monotonic()
                session.send(command + "\n\x1aping 2\n")
                session.wait_for(is_move, seconds=PROMPT_SECONDS)
                self.assertEqual(0, session.proc.wait(timeout=PROMPT_SECONDS))
                self.assertLess(time.monotonic() - started, PROMPT_SECONDS)
                self.assertNotIn("pong 2", session.seen)
                session.close()

    def test_a_line_begun_in_one_search_and_ended_in_the_next_acts_in_the_next(self):
        # Both gos are read at once: the status loop reads nothing between the two searches.
        session = self.session("new", "time 6000", "otim 6000")
        session.ping(1)
        session.send("go\ngo\n")
        session.wait_for_thinking()
        session.send("for")
        session.wait_for(is_move)
        session.wait_for_thinking()
        session.send("ce\n")
        session.ping(2)
        self.assertEqual(1, len([line for line in session.seen if is_move(line)]), session.seen)
        self.assert_no_complaint(session)
        session.close()

    def test_a_read_that_fails_ends_the_program_as_the_end_of_input_does(self):
        # Standard input open for writing only: its first read fails. (No relay: it would read
        # the failure as an end of its own input.)
        with tempfile.TemporaryDirectory() as cwd, open(os.devnull, "wb") as write_only:
            proc = subprocess.run(program_command(relayed=False), stdin=write_only, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, cwd=cwd, timeout=REPLY_SECONDS)
        lines = [line.rstrip("\r") for line in proc.stdout.decode("latin-1").split("\n")]
        self.assertEqual(0, proc.returncode)
        self.assertEqual(START_BOARD, lines[-len(START_BOARD) - 1:-1], "the board print at the shutdown")

    @unittest.skipIf(emulated(), "Wine gives the program no terminal of its own")
    def test_end_of_input_typed_on_a_terminal_during_a_search_ends_the_program(self):
        # A terminal reports the end of input once; the search takes it, and after the move
        # the program ends, also where it would ponder next.
        import pty
        import termios
        for ponder in ("", "hard\n"):
            with self.subTest(ponder=ponder):
                terminal, engine_side = pty.openpty()
                attributes = termios.tcgetattr(engine_side)
                attributes[3] &= ~termios.ECHO
                termios.tcsetattr(engine_side, termios.TCSANOW, attributes)
                with tempfile.TemporaryDirectory() as cwd:
                    proc = subprocess.Popen(program_command(), stdin=engine_side, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL, cwd=cwd)
                    os.close(engine_side)
                    self.addCleanup(lambda: proc.poll() is None and proc.kill())
                    os.write(terminal, ("xboard\n%snew\ntime 100000000\notim 100000000\ngo\n" % ponder).encode())
                    output = b""
                    while not re.search(rb"\n1 -?\d+ ", output):  # the engine is inside its search
                        chunk = proc.stdout.read1(4096)
                        self.assertTrue(chunk, output[-200:])
                        output += chunk
                    os.write(terminal, b"\x04")  # Ctrl-D at the start of a line: the end of input
                    self.assertEqual(0, proc.wait(timeout=REPLY_SECONDS))
                    output += proc.stdout.read()
                    proc.stdout.close()
                    os.close(terminal)
                self.assertIn(b"\nmove ", output)

    def test_line_during_pondering_is_read_by_the_status_loop(self):
        session = self.session("hard", "new", "time %d" % SHORT_CLOCK, "otim %d" % SHORT_CLOCK,
                               "usermove e2e4")
        session.wait_for(is_move)
        session.wait_for(lambda line: line.startswith("pondering"))
        session.send("usermove g1f3\n")  # ends the ponder search and is then played against
        session.wait_for(is_move)
        session.close()
        self.assertEqual(0, session.proc.returncode)


if __name__ == "__main__":
    unittest.main()
