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

from harness import emulated, program_command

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
