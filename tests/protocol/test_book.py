"""The opening book through the protocol: makebook and makewinbook write "openings.bin"
from "openings.pgn" in the working directory, and the engine plays its book moves."""

import struct
import unittest

from harness import START_BOARD, emulated, run_engine, xboard_replies

INDEX_BYTES = 131072
GAME = '[Event "book"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n'
SHORT_CLOCK = "time 300\notim 300\n"  # three seconds: a search, when one runs, ends soon
# Games of pawn moves only: a board without its set-up would still take them.
PAWN_GAMES = ('[Result "1-0"]\n\n1. e4 e5 2. d4 d5 3. c4 c6 1-0\n\n'
              '[Result "0-1"]\n\n1. d4 d5 2. c4 c6 0-1\n\n')


def square(name):
    return (ord(name[0]) - ord("a")) + 8 * (ord("8") - ord(name[1]))


def code(move):
    return square(move[:2]) + 64 * square(move[2:4])


def read_book(test, data):
    """The buckets of a book file as {k: [(key, move, weight, reserved, score), ...]},
    checking the layout: the index in front, the buckets in increasing order with no gaps."""
    buckets = {}
    if not data:
        return buckets
    test.assertGreaterEqual(len(data), INDEX_BYTES)
    index = struct.unpack("<32768I", data[:INDEX_BYTES])
    at = INDEX_BYTES
    for k, entry in enumerate(index):
        if entry == 0:
            continue
        test.assertEqual(at, 4 * entry, "bucket %d" % k)
        (count,) = struct.unpack_from("<I", data, at)
        records = []
        for i in range(count):
            low, high, move, weight, reserved, score = struct.unpack_from("<IIhhhh", data, at + 4 + 16 * i)
            test.assertEqual(k, high >> 17, "a record in the bucket of its key")
            records.append(((high << 32) | low, move, weight, reserved, score))
        buckets[k] = records
        at += 4 + 16 * count
    test.assertEqual(len(data), at, "the buckets fill the file")
    return buckets


def records_of(buckets):
    return [r for k in sorted(buckets) for r in buckets[k]]


def good_book():
    """A book made as a user makes one, to stand beside the PGN file before a run."""
    return run_engine("new\nmakebook 1 10 0\n", files={"openings.pgn": GAME * 2}).files["openings.bin"]


def without_book_lines(lines):
    return [line for line in lines if line != "no book found" and not line.startswith("Book moves: ")]


class BookMakerCommands(unittest.TestCase):
    def test_makebook_writes_the_book_and_says_how_many_records(self):
        lines = xboard_replies(self, "makebook 1 4 0\n", files={"openings.pgn": GAME * 2})
        self.assertEqual(["Loading PGN-file openings.pgn!", "MxPlay: 1000", "got here!",
                          "Loading binary openingbook to write!", "intotaal: 4 posities"], lines)

    def test_book_layout_and_records(self):
        run = run_engine("xboard\nmakebook 1 4 0\n", files={"openings.pgn": GAME * 2})
        self.assertEqual(0, run.returncode)
        records = records_of(read_book(self, run.files["openings.bin"]))
        self.assertEqual(sorted([(code("e2e4"), 1000, 0, 1), (code("e7e5"), 1000, 0, -1),
                                 (code("g1f3"), 1000, 0, 1), (code("b8c6"), 1000, 0, -1)]),
                         sorted(r[1:] for r in records))
        self.assertEqual(4, len({r[0] for r in records}), "four positions")

    def test_makewinbook_keeps_the_winners_moves(self):
        pgn = GAME.replace("1-0", "0-1")
        run = run_engine("xboard\nmakewinbook 1 4 0\n", files={"openings.pgn": pgn})
        self.assertEqual(0, run.returncode)
        records = records_of(read_book(self, run.files["openings.bin"]))
        self.assertEqual(sorted([code("e7e5"), code("b8c6")]), sorted(r[1] for r in records))

    def test_last_line_without_newline_is_read(self):
        pgn = '[Event "good"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n'
        books = []
        for text in (pgn, pgn[:-1]):
            run = run_engine("new\nmakebook 1 20\n", files={"openings.pgn": text})
            self.assertIn("intotaal: 4 posities", run.lines, repr(text))
            books.append(run.files["openings.bin"])
        self.assertEqual(books[0], books[1])

    def test_missing_pgn_writes_nothing(self):
        lines = xboard_replies(self, "makebook 1 4 0\n")
        self.assertEqual(["Could not find PGN-file openings.pgn!"], lines)
        run = run_engine("xboard\nmakebook 1 4 0\n")
        self.assertNotIn("openings.bin", run.files)

    def test_refused_move_waits_for_a_line(self):
        # The empty line lets the maker go on; the ping after it is a command again.
        pgn = '[Result "1-0"]\n1. e4 Ke5 Nf6 1-0\n'
        lines = xboard_replies(self, "makebook 1 4 0\n\nping 7\n", files={"openings.pgn": pgn})
        self.assertIn("Illegal move (impossible move): Ke5", lines)
        self.assertEqual(["intotaal: 3 posities", "pong 7"], lines[-2:])

    def test_quit_answer_stops_the_maker_only(self):
        pgn = '[Result "1-0"]\n1. e4 Ke5 Nf6 1-0\n'
        run = run_engine("xboard\nmakebook 1 4 0\nquit\nping 8\n", files={"openings.pgn": pgn})
        self.assertEqual(0, run.returncode)
        self.assertNotIn("got here!", run.lines)
        self.assertIn("pong 8", run.lines)
        self.assertNotIn("openings.bin", run.files)

    def test_end_of_input_at_the_question_writes_no_book_and_ends(self):
        pgn = '[Result "1-0"]\n\n1. e4 e5 2. Nf3 Qx9 3. Bc4 Nc6 4. d4 exd4 1-0\n\n'
        book = good_book()
        run = run_engine("new\nmakebook 1 60 0\n", files={"openings.pgn": pgn, "openings.bin": book})
        self.assertEqual(0, run.returncode)
        self.assertIn("Illegal move (move not on the board): Qx9", run.lines)
        self.assertNotIn("got here!", run.lines)
        self.assertEqual(book, run.files["openings.bin"])
        self.assertNotIn("openings.bin.tmp", run.files)
        self.assertEqual(START_BOARD, run.lines[-len(START_BOARD):], "the board print at the end")

    def test_book_maker_as_the_first_line_makes_the_book_made_after_new(self):
        # Both books answer 1. d4 with d5; the book beside them before the run has no d4.
        files = {"openings.pgn": PAWN_GAMES, "openings.bin": good_book()}
        for maker, records in [("makebook 1 60 0\n", 10), ("makewinbook 1 60 0\n", 5)]:
            with self.subTest(maker):
                after_new = run_engine("new\n" + maker, files=files).files["openings.bin"]
                run = run_engine(maker + "easy\nnew\n" + SHORT_CLOCK + "usermove d2d4\n", files=files)
                self.assertEqual(0, run.returncode)
                self.assertIn("intotaal: %d posities" % records, run.lines)
                self.assertEqual(after_new, run.files["openings.bin"])
                at = run.lines.index("Book moves: 1")
                self.assertEqual("move d7d5", run.lines[at + 1])

    def test_makebook_as_the_first_line_and_on_absurd_input_ends_soundly(self):
        rubbish = bytes((i * 37) & 255 for i in range(20000))
        pgn = (b'[Result "1-0"]\n' + b"{" * 3000 + b"\n" + b"e" * 3000 + b"\n" + b"(" * 100 + b")" * 100
               + b"\n1. e4\n" + rubbish)
        for commands in ["makebook 1 1000 0\nxboard\nping 1\n", "xboard\nmakebook 0 100000 0\nping 1\n"]:
            run = run_engine(commands, files={"openings.pgn": pgn})
            self.assertEqual(0, run.returncode, commands)


class BookMakerLinesThatMakeNoBook(unittest.TestCase):
    """A good book stands beside the PGN file; a book maker line that cannot give a book leaves it."""

    PGN = '[Event "good"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n'

    def check_book_kept(self, line, reply, pgn=PGN):
        book = good_book()
        run = run_engine("new\n" + line + "ping 1\n", files={"openings.pgn": pgn, "openings.bin": book},
                         timeout=30)
        self.assertEqual(0, run.returncode)
        self.assertIn(reply, run.lines)
        self.assertEqual(book, run.files["openings.bin"])
        self.assertNotIn("openings.bin.tmp", run.files)
        self.assertIn("pong 1", run.lines)
        return run.lines

    def test_numbers_not_in_digits_are_refused(self):
        lines = ["makebook\n", "makebook 1\n", "makebook 1 -20 0\n", "makebook 1 20.5 0\n", "makebook x 20\n",
                 "makebook 1 20 0.5\n", "makebook 1 20 -1\n", "makebook +1 20\n", "makewinbook 1 20 abc\n"]
        if not emulated():  # the Windows build drops the carriage return of a CR LF
            lines += ["makebook 1 20\r\n", "makebook 1 20 0\r\n"]
        for line in lines:
            with self.subTest(line):
                maker = line.split()[0]
                usage = "Usage: %s <games> <plies> [<weight>], each a whole number in digits; nothing done" % maker
                replies = self.check_book_kept(line, usage)
                self.assertNotIn("Loading PGN-file openings.pgn!", replies)

    def test_run_without_a_position_writes_no_book(self):
        drawn = '[Result "1/2-1/2"]\n\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n'
        for line, pgn in [("makebook 1 0 0\n", self.PGN), ("makebook 1 20\n", ""),
                          ("makewinbook 1 20 0\n", drawn), ("makebook 2 20 0\n", self.PGN)]:
            with self.subTest(line=line, pgn=pgn):
                replies = self.check_book_kept(line, "No positions to write, openings.bin is left as it was!", pgn)
                self.assertNotIn("intotaal: 0 posities", replies)

    def test_missing_weight_counts_zero(self):
        run = run_engine("new\nmakebook 1 20\n", files={"openings.pgn": self.PGN})
        self.assertIn("intotaal: 4 posities", run.lines)
        self.assertEqual(run_engine("new\nmakebook 1 20 0\n", files={"openings.pgn": self.PGN}).files["openings.bin"],
                         run.files["openings.bin"])


class BookMoves(unittest.TestCase):
    def book(self):
        run = run_engine("xboard\nmakebook 1 10 0\n", files={"openings.pgn": GAME * 2})
        return run.files["openings.bin"]

    def test_engine_answers_from_the_book_as_black_and_as_white(self):
        book = self.book()
        lines = xboard_replies(self, "easy\nnew\nusermove e2e4\n", board=None, files={"openings.bin": book})
        self.assertEqual(["Book moves: 1", "move e7e5"], lines)
        lines = xboard_replies(self, "easy\nnew\nusermove e2e4\nusermove g1f3\n", board=None,
                               files={"openings.bin": book})
        self.assertEqual(["Book moves: 1", "move e7e5", "Book moves: 1", "move b8c6"], lines)
        lines = xboard_replies(self, "easy\nnew\nforce\nusermove e2e4\nusermove e7e5\ngo\n", board=None,
                               files={"openings.bin": book})
        self.assertEqual(["Book moves: 1", "move g1f3"], lines)

    def test_out_of_book_the_engine_searches(self):
        lines = xboard_replies(self, "easy\nnew\n" + SHORT_CLOCK + "usermove d2d4\n", board=None,
                               files={"openings.bin": self.book()})
        self.assertEqual("Book moves: 0", lines[0])
        self.assertTrue(any(line.startswith("move ") for line in lines), lines)
        self.assertTrue(any(line.startswith("NPS: ") for line in lines), lines)

    def test_book_made_during_the_run_is_used_when_a_book_was_open(self):
        empty_book = b""
        commands = "easy\nmakebook 1 10 0\nnew\nusermove e2e4\n"
        lines = xboard_replies(self, commands, board=None,
                               files={"openings.pgn": GAME * 2, "openings.bin": empty_book})
        self.assertEqual(["Book moves: 1", "move e7e5"], lines[-2:])

    def test_a_lookup_after_makebook_reads_the_new_book(self):
        # The old book holds only Black's moves, so the first lookup reads no more than the
        # start position's empty index entry; the new book opens with d4.
        black_games = GAME.replace("1-0", "0-1") * 2
        old_book = run_engine("xboard\nmakewinbook 1 10 0\n", files={"openings.pgn": black_games}).files
        new_games = GAME.replace("1. e4 e5 2. Nf3 Nc6", "1. d4 d5 2. c4 e6")
        commands = "new\n" + SHORT_CLOCK + "go\nmakebook 1 30 0\nnew\ngo\n"
        lines = xboard_replies(self, commands, board=None,
                               files={"openings.pgn": new_games, "openings.bin": old_book["openings.bin"]})
        self.assertEqual("Book moves: 0", lines[0])
        self.assertEqual(["intotaal: 4 posities", "Book moves: 1", "move d2d4"], lines[-3:])

    def test_a_book_move_that_ends_the_game_is_announced(self):
        cases = [("1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0",
                  "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6", "move h5f7", "1-0 {White mates}"),
                 ("1. e3 a5 2. Qh5 Ra6 3. Qxa5 h5 4. h4 Rah6 5. Qxc7 f6 6. Qxd7+ Kf7 7. Qxb7 Qd3 "
                  "8. Qxb8 Qh7 9. Qxc8 Kg6 10. Qe6 1/2-1/2",
                  "e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 f7g6",
                  "move c8e6", "1/2-1/2 {Stalemate}")]
        for game, moves, move, result in cases:
            with self.subTest(result):
                pgn = ('[Result "%s"]\n\n%s\n\n' % (game.split()[-1], game)) * 3
                book = run_engine("xboard\nmakebook 1 30 0\n", files={"openings.pgn": pgn}).files["openings.bin"]
                commands = "new\nforce\n%sgo\nping 1\n" % "".join("usermove %s\n" % m for m in moves.split())
                lines = xboard_replies(self, commands, board=None, files={"openings.bin": book})
                self.assertEqual([move, result, "pong 1"], without_book_lines(lines)[-3:])

    def test_book_missing_at_set_up_stays_missing(self):
        commands = "easy\nmakebook 1 10 0\nnew\n" + SHORT_CLOCK + "usermove e2e4\n"
        lines = xboard_replies(self, commands, board=None, files={"openings.pgn": GAME * 2})
        self.assertIn("no book found", lines)
        self.assertNotIn("move e7e5", lines[:lines.index("no book found") + 1])
        self.assertTrue(without_book_lines(lines)[-1].startswith("NPS: ") or
                        any(line.startswith("move ") for line in lines), lines)


if __name__ == "__main__":
    unittest.main()
