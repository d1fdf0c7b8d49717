"""Start-up, the settings file, the one-time set-up, the status loop's reads and the shutdown."""

import os
import unittest

from harness import (FEATURE_DONE, FEATURES, NO_SETTINGS, SETUP_MESSAGES, START_BOARD,
                     emulated, run_engine, skip_setup)

LOADING = "Loading settingsfile Brenvalor.ini!"
ERROR = "Error loading settingsfile Brenvalor.ini!"


class SettingsFile(unittest.TestCase):
    def first_lines(self, settings, count=2):
        run = run_engine("quit\n", settings=settings)
        self.assertEqual(0, run.returncode)
        return run.lines[:count]

    def test_missing(self):
        self.assertEqual([NO_SETTINGS], self.first_lines(None, 1))

    def test_directory_and_exponent(self):
        self.assertEqual([LOADING, "hashsize: 16"], self.first_lines("tb\n16\n"))

    def test_empty_file(self):
        self.assertEqual([LOADING, ERROR], self.first_lines(""))

    def test_one_line(self):
        self.assertEqual([LOADING, ERROR], self.first_lines("tb\n"))
        self.assertEqual([LOADING, ERROR], self.first_lines("tb"))

    def test_empty_second_line_gives_exponent_zero(self):
        self.assertEqual([LOADING, "hashsize: 0"], self.first_lines("\n\n"))

    def test_carriage_returns(self):
        # A file written with CR LF line ends reads as one with LF ends, in both builds.
        self.assertEqual([LOADING, "hashsize: 4"], self.first_lines("\r\n4\r\n"))
        self.assertEqual([LOADING, "hashsize: 12"], self.first_lines("\r\n12\r\n"))

    def test_second_line_after_a_long_first_line(self):
        # Line 1 is read to its end, however long it is: the engine keeps its first 1023 characters.
        self.assertEqual([LOADING, "hashsize: 16"], self.first_lines("d" * 1023 + "\n16\n"))

    def test_byte_order_mark_at_the_start_is_passed_over(self):
        run = run_engine("quit\n", settings=b"\xef\xbb\xbfno-such-dir\n4\n")
        self.assertEqual([LOADING, "hashsize: 4"], run.lines[:2])
        self.assertIn("No Tablebases found in no-such-dir", run.lines)

    def test_tablebases_start_only_with_a_directory_list(self):
        checking = "Checking for Tablebase Files"
        run = run_engine("quit\n", settings="no-such-dir\n4\n")
        self.assertIn(checking, run.lines)
        self.assertIn("No Tablebases found in no-such-dir", run.lines)
        # A line 1 of only a carriage return gives the empty list: no tablebase start-up.
        for settings in ("\r\n4\n", "\n4\n", "", None):
            run = run_engine("quit\n", settings=settings)
            self.assertEqual(0, run.returncode)
            self.assertNotIn(checking, run.lines, repr(settings))


class NamesThatAreNoRegularFiles(unittest.TestCase):
    def test_are_taken_as_missing_without_waiting(self):
        # A FIFO would make the engine wait for a writer, and the endless zeros of a device
        # would keep the book maker reading; the engine must neither hang nor read them.
        kinds = [("directory", os.mkdir)]
        if not emulated():  # POSIX file kinds
            kinds += [("FIFO", os.mkfifo), ("device", lambda path: os.symlink("/dev/zero", path))]
        missing = {"Brenvalor.ini": NO_SETTINGS, "openings.bin": "Could not find binary openingbook!",
                   "openings.pgn": "Could not find PGN-file openings.pgn!"}
        for kind, make in kinds:
            for name, message in missing.items():
                with self.subTest(kind=kind, name=name):
                    run = run_engine("new\nmakebook 1 10 0\nping 1\nquit\n", files={name: make}, timeout=30)
                    self.assertEqual(0, run.returncode)
                    self.assertEqual(NO_SETTINGS, run.lines[0])
                    self.assertIn(message, run.lines)
                    self.assertIn("pong 1", run.lines)


class SetUpAndShutdown(unittest.TestCase):
    def check_plain_end(self, commands):
        run = run_engine(commands)
        self.assertEqual(0, run.returncode)
        self.assertEqual(NO_SETTINGS, run.lines[0])
        end = skip_setup(run.lines, 1)
        self.assertEqual(START_BOARD, run.lines[end:])

    def test_quit_as_first_line_runs_the_set_up(self):
        self.check_plain_end("quit\n")

    def test_end_of_input_at_once(self):
        self.check_plain_end("")

    def test_last_line_without_newline_is_not_read(self):
        self.check_plain_end("ping 1")

    def test_xboard_first_line_announces_done_after_the_set_up(self):
        run = run_engine("xboard\nping 5\n")
        self.assertEqual(0, run.returncode)
        self.assertEqual([NO_SETTINGS] + FEATURES, run.lines[:3])
        done = skip_setup(run.lines, 3)
        self.assertEqual([FEATURE_DONE, "pong 5"] + START_BOARD, run.lines[done:])

    def test_xboard_later_never_announces_done(self):
        run = run_engine("ping 1\nxboard\nping 2\n")
        self.assertEqual(0, run.returncode)
        self.assertEqual([NO_SETTINGS, "pong 1"], run.lines[:2])
        board = skip_setup(run.lines, 2)
        # The board is printed before the xboard command is read, not after it.
        self.assertEqual(START_BOARD + FEATURES + ["pong 2"] + START_BOARD, run.lines[board:])
        self.assertNotIn(FEATURE_DONE, run.lines)


class ConsoleMode(unittest.TestCase):
    def test_board_printed_before_every_read(self):
        run = run_engine("ping 1\nping 2\nbogus\nquit\n")
        self.assertEqual(0, run.returncode)
        self.assertEqual([NO_SETTINGS, "pong 1"], run.lines[:2])
        rest = run.lines[skip_setup(run.lines, 2):]
        self.assertEqual(START_BOARD + ["pong 2"] + START_BOARD + ["Unknown Command: bogus", ""]
                         + START_BOARD + START_BOARD, rest)

    def test_setboard_as_first_line_is_replaced_by_the_start_position(self):
        run = run_engine("setboard 8/8/8/8/8/8/8/K6k w - -\nquit\n")
        rest = run.lines[skip_setup(run.lines, 1):]
        self.assertEqual(START_BOARD + START_BOARD, rest)


class FirstLineBeforeTheSetUp(unittest.TestCase):
    """The first line is carried out on the still empty board, before the set-up."""

    def first_replies(self, first_line):
        run = run_engine(first_line + "quit\n")
        self.assertEqual(0, run.returncode)
        self.assertEqual(NO_SETTINGS, run.lines[0])
        end = len(run.lines) - 2 * len(START_BOARD)
        self.assertEqual(START_BOARD + START_BOARD, run.lines[end:])
        replies = run.lines[1:end]
        while replies and replies[-1] in SETUP_MESSAGES:
            replies.pop()
        return replies

    def test_a_move_is_impossible(self):
        self.assertEqual(["Illegal move (impossible move): E2E4", "Also known as: 2356"],
                         self.first_replies("usermove e2e4\n"))
        self.assertEqual(["Illegal move (impossible move): O-O", "Also known as: 388"],
                         self.first_replies("sanmove O-O\n"))

    def test_undo_finds_no_move(self):
        self.assertEqual(["Unable to Undo this move"], self.first_replies("undo\n"))


class LongLines(unittest.TestCase):
    def test_only_the_first_1023_characters_of_a_line_are_read(self):
        # "ping " and 1018 letters are the line; the other 982 letters and the newline are dropped.
        run = run_engine("xboard\nping " + "x" * 2000 + "\nping 2\n")
        self.assertEqual(0, run.returncode)
        self.assertEqual(["pong " + "x" * 1018, "pong 2"], run.lines[-len(START_BOARD) - 2:-len(START_BOARD)])

    def test_no_part_of_an_overlong_line_is_a_command(self):
        # Without the drop, the go after the 1023rd character, or the newline alone, would be a command.
        for line in ["result 1-0 {" + "x" * 1011 + "go", "ping " + "x" * 1018, "a" * 5000 + "go"]:
            run = run_engine("xboard\nnew\n" + line + "\nping 3\n")
            self.assertEqual(0, run.returncode)
            self.assertFalse(any(l.startswith(("move ", "Unknown Command: go", "Book moves"))
                                 or l == "Unknown Command: " for l in run.lines), run.lines)
            self.assertIn("pong 3", run.lines)

    def test_a_line_with_a_zero_byte_ends_at_its_newline(self):
        run = run_engine(b"xboard\nping 4\0" + b"z" * 2000 + b"\nping 5\n")
        self.assertEqual(0, run.returncode)
        self.assertEqual(["pong 4", "pong 5"], run.lines[-len(START_BOARD) - 2:-len(START_BOARD)])
        run = run_engine(b"xboard\nping 6\0\nping 7\n")
        self.assertEqual(["pong 6", "pong 7"], run.lines[-len(START_BOARD) - 2:-len(START_BOARD)])

    def test_an_overlong_last_line_without_newline_is_not_read(self):
        run = run_engine("xboard\nping " + "x" * 1500)
        self.assertEqual(0, run.returncode)
        self.assertFalse(any(line.startswith("pong") for line in run.lines))

    def test_very_long_line_of_words(self):
        run = run_engine("xboard\n" + "a " * 100000 + "\nping 9\n")
        self.assertEqual(0, run.returncode)
        self.assertIn("pong 9", run.lines)


if __name__ == "__main__":
    unittest.main()
