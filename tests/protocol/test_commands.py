"""The command interpreter: keywords, messages and lines it ignores."""

import unittest

from harness import FEATURE_DONE, FEATURES, emulated, run_engine, xboard_replies


class Commands(unittest.TestCase):
    def replies(self, commands):
        return xboard_replies(self, commands)

    def test_ping(self):
        self.assertEqual(["pong 7", "pong abc", "pong "], self.replies("ping 7\nPING abc\nping\n"))

    def test_keyword_case_is_free_words_keep_their_case(self):
        self.assertEqual(["pong MiXeD"], self.replies("PiNg MiXeD\n"))

    def test_quit_in_any_case_ends_the_program(self):
        for quit in ("quit", "QUIT", "Quit"):
            self.assertEqual([], self.replies(quit + "\nping 1\n"), quit)

    def test_unknown_commands_echo_the_whole_line(self):
        self.assertEqual(["Unknown Command: quit2", "", "Unknown Command: foo  Bar ", ""],
                         self.replies("quit2\nfoo  Bar \n"))

    def test_empty_and_blank_lines_are_unknown(self):
        self.assertEqual(["Unknown Command: ", "", "Unknown Command:    ", ""],
                         self.replies("\n   \n"))

    def test_protocol_commands_outside_the_table_are_unknown(self):
        commands = ["post", "nopost", "st 10", "sd 5", "hint", "white", "black", "e2e4"]
        expected = []
        for command in commands:
            expected += ["Unknown Command: " + command, ""]
        self.assertEqual(expected, self.replies("".join(c + "\n" for c in commands)))

    def test_silent_commands(self):
        commands = ["computer", "protover 2", "accepted usermove", "random", "hard", "easy",
                    "draw", "time 6000", "otim 5000", "level 40 5 0", "level", "result 1-0 {White wins}",
                    "force"]
        self.assertEqual([], self.replies("".join(c + "\n" for c in commands)))

    def test_question_mark_while_waiting(self):
        self.assertEqual(["Error '?' in main parse input!"], self.replies("?\n"))

    def test_lines_of_more_than_ten_words_are_ignored(self):
        self.assertEqual([], self.replies("result 1-0 {White mates in a few more moves, well played}\n"
                                          "quit a b c d e f g h i j\n"
                                          "bogus 1 2 3 4 5 6 7 8 9 10 11 12\n"))

    def test_ten_words_are_read(self):
        self.assertEqual(["pong a"], self.replies("ping a b c d e f g h i\n"))

    def test_eleven_word_quit_does_not_quit(self):
        self.assertEqual(["pong 1"], self.replies("quit 1 2 3 4 5 6 7 8 9 10\nping 1\n"))

    def test_carriage_return_before_newline(self):
        # Linux: the carriage return is part of the last word, so "quit\r" is unknown.
        # Windows: the runtime removes it and the line quits.
        replies = self.replies("quit\r\nping 1\n")
        if emulated():
            self.assertEqual([], replies)
        else:
            self.assertEqual(["Unknown Command: quit", "", "pong 1"], replies)

    def test_xboard_again_repeats_the_features_only(self):
        run = run_engine("xboard\nxboard\n")
        self.assertEqual(2, run.lines.count(FEATURES[0]))
        self.assertEqual(1, run.lines.count(FEATURE_DONE))


if __name__ == "__main__":
    unittest.main()
