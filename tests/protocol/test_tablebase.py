"""Endgame tables named in the settings file: the start-up's messages, damaged table
files, and table values in the engine's thinking lines.

The table files are written by the tests: 64^men little-endian 16-bit values for the
side to move, here for king and queen against king (kqk, 3 men)."""

import os
import struct
import tempfile
import unittest

from harness import FEATURE_DONE, FEATURES, emulated, run_engine, skip_setup

LOADING = "Loading settingsfile Brenvalor.ini!"
CHECKING = "Checking for Tablebase Files"
KQK_ENTRIES = 64 ** 3


def table(value):
    """A kqk table file in which every position has this value."""
    return struct.pack("<h", value) * KQK_ENTRIES


class StartUp(unittest.TestCase):
    def start(self, directories, files=None):
        """Runs an xboard start-up with these directories; returns the run and the set-up's lines."""
        run = run_engine("xboard\nquit\n", settings=directories + "\n10\n", files=files)
        self.assertEqual([LOADING, "hashsize: 10"] + FEATURES, run.lines[:4])
        return run, run.lines[skip_setup(run.lines, 4):]

    def test_tables_found_in_the_working_directory(self):
        run, lines = self.start(".", {"kqk.nbw": table(0)})
        self.assertEqual(0, run.returncode)
        self.assertEqual([CHECKING, "Including 3-man Endgame Table Bases", FEATURE_DONE], lines[:3])

    def test_tables_found_in_a_later_directory_of_the_list(self):
        run, lines = self.start("no-such-directory,,.", {"kqk.nbb": table(0)})
        self.assertEqual(0, run.returncode)
        self.assertEqual([CHECKING, "Including 3-man Endgame Table Bases", FEATURE_DONE], lines[:3])

    def test_no_tables_found(self):
        run, lines = self.start("no-such-directory")
        self.assertEqual(0, run.returncode)
        self.assertEqual([CHECKING, "No Tablebases found in no-such-directory", FEATURE_DONE], lines[:3])

    def test_an_empty_directory_list_starts_no_tables(self):
        run, lines = self.start("", {"kqk.nbw": table(0)})
        self.assertEqual(0, run.returncode)
        self.assertEqual(FEATURE_DONE, lines[0])
        self.assertNotIn(CHECKING, run.lines)

    def test_a_damaged_table_file_ends_the_program(self):
        for damaged in (b"", table(0)[:-2], table(0) + b"\0\0"):
            run, lines = self.start(".", {"kqk.nbw": table(0), "kqk.nbb": damaged})
            self.assertEqual(1, run.returncode)
            self.assertEqual(CHECKING, lines[0])
            self.assertTrue(lines[-1].startswith("*** "), lines)
            self.assertIn("kqk.nbb", lines[-1])
            self.assertNotIn(FEATURE_DONE, run.lines)

    @unittest.skipIf(emulated(), "FIFOs are a POSIX file kind")
    def test_names_that_are_no_regular_files_are_passed_over(self):
        # A FIFO would make the start-up wait for a writer; a directory would not read.
        with tempfile.TemporaryDirectory() as tables:
            os.mkfifo(os.path.join(tables, "kqk.nbw"))
            os.mkdir(os.path.join(tables, "kqk.nbb"))
            run, lines = self.start(tables, {})
        self.assertEqual(0, run.returncode)
        self.assertEqual([CHECKING, "No Tablebases found in " + tables, FEATURE_DONE], lines[:3])


class TableValuesInTheSearch(unittest.TestCase):
    def thinking_scores(self, files):
        commands = "xboard\nnew\nsetboard 4k3/8/8/8/8/8/8/3QK3 w - -\ntime 100\notim 100\ngo\nquit\n"
        run = run_engine(commands, settings=".\n10\n", files=files)
        self.assertEqual(0, run.returncode)
        thinking = [line.split() for line in run.lines if line[:1].isdigit()]
        self.assertTrue(thinking, run.lines)
        return [words[1] for words in thinking]

    def test_a_lost_table_value_after_the_move_is_a_near_mate_score(self):
        # Black to move loses everywhere with the value -32000: at ply 1 that is
        # -32000 + 1 + 2766 for Black, so White's every move scores 29233.
        self.assertEqual({"29233"}, set(self.thinking_scores({"kqk.nbb": table(-32000)})))

    def test_a_drawn_table_value_is_the_draw_score(self):
        # A draw counts against the engine: -10 from depth 1 on, where the tables answer.
        scores = self.thinking_scores({"kqk.nbb": table(0)})
        self.assertGreater(len(scores), 1)
        self.assertEqual({"-10"}, set(scores[1:]))


if __name__ == "__main__":
    unittest.main()
