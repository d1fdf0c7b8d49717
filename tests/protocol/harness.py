"""Runs the built engine as a user would: command lines on its standard input,
its replies read from standard output.

The program is named by the environment variable BRENVALOR; when
BRENVALOR_EMULATOR is set (for example "wine" for the Windows build) the
program is started through it, and through BRENVALOR_RELAY when that is set.
Each run gets a fresh temporary working directory, since the engine reads and
writes its files there.
"""

import os
import subprocess
import tempfile

TIMEOUT_SECONDS = 120
# Wine now and then fails to start a program at all, at once and silently; such a run is retried.
WINE_START_ATTEMPTS = 3
SETTINGS_FILE = "Brenvalor.ini"
START_BOARD = ["", "rnbqkbnr", "pppppppp"] + [" " * 8] * 4 + ["PPPPPPPP", "RNBQKBNR"]


def emulated():
    """True when the program runs under an emulator (the Windows build under Wine)."""
    return bool(os.environ.get("BRENVALOR_EMULATOR", ""))


def program_command(relayed=True):
    """The command that starts the program. Under Wine it goes through the relay
    named by BRENVALOR_RELAY, when set and `relayed`, so that its standard input is
    a Windows pipe as under WinBoard."""
    program = os.environ.get("BRENVALOR")
    if not program:
        raise RuntimeError("set BRENVALOR to the path of the built program")
    command = [os.path.abspath(program)]
    relay = os.environ.get("BRENVALOR_RELAY", "")
    if relay and relayed:
        command.insert(0, os.path.abspath(relay))
    emulator = os.environ.get("BRENVALOR_EMULATOR", "")
    if emulator:
        command.insert(0, emulator)
    return command


class Run:
    """The outcome of one run: exit status, output lines without line ends, the working directory's files."""

    def __init__(self, returncode, output, files):
        self.returncode = returncode
        self.output = output
        text = output.decode("latin-1")
        self.lines = [line.rstrip("\r") for line in text.split("\n")]
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.files = files


def run_engine(commands, settings=None, files=None, timeout=TIMEOUT_SECONDS):
    """Starts the engine, feeds it `commands` (text or bytes) and waits for it to end.

    `settings` is the content of Brenvalor.ini (text or bytes), or None for no
    settings file; `files` maps further file names to their contents. A content
    may also be a function that makes the entry at the path it is given, say a
    FIFO (os.mkfifo) or a directory (os.mkdir). The run's files are the regular
    files that the working directory holds at the end.
    """
    for _ in range(WINE_START_ATTEMPTS if emulated() else 1):
        run = _run_once(commands, settings, files, timeout)
        if run.output or run.returncode == 0:
            break
        # The engine always prints before it ends; a silent failure is Wine failing to start it.
    return run


def _run_once(commands, settings, files, timeout):
    with tempfile.TemporaryDirectory() as cwd:
        given = dict(files or {})
        if settings is not None:
            given[SETTINGS_FILE] = settings
        for name, content in given.items():
            path = os.path.join(cwd, name)
            if callable(content):
                content(path)
                continue
            with open(path, "wb") as f:
                f.write(content.encode("latin-1") if isinstance(content, str) else content)
        env = dict(os.environ)
        env.setdefault("WINEDEBUG", "-all")
        data = commands.encode("latin-1") if isinstance(commands, str) else commands
        proc = subprocess.run(program_command(), input=data, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, cwd=cwd, env=env, timeout=timeout)
        found = {}
        for name in os.listdir(cwd):
            path = os.path.join(cwd, name)
            if not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                found[name] = f.read()
        return Run(proc.returncode, proc.stdout, found)


NO_SETTINGS = "Could not find settingsfile Brenvalor.ini!"
FEATURES = ["feature playother=1 colors=0 usermove=1 setboard=1 done=0",
            'feature myname="Brenvalor v%s" ping=1' % ("1.13" if emulated() else "1.13b")]
FEATURE_DONE = "feature done=1"
# Lines that the one-time set-up may print without a settings file: the opening book's.
SETUP_MESSAGES = {"Could not find binary openingbook!", "Loading binary openingbook!"}


def skip_setup(lines, start):
    """Index of the first line from `start` on that is not a set-up message."""
    while start < len(lines) and lines[start] in SETUP_MESSAGES:
        start += 1
    return start


def board_lines(*rows):
    """The console board print: an empty line, then the eight rows from rank 8 down."""
    return [""] + list(rows)


def xboard_replies(test, commands, board=START_BOARD, **options):
    """Runs `commands` after an xboard command given as the first line.

    Checks the handshake (settings message, the two feature lines, the set-up,
    "feature done=1"), the print of `board` at the end (any board when None) and
    the exit status, and returns the lines in between: the replies to `commands`.
    """
    run = run_engine("xboard\n" + commands, **options)
    test.assertEqual(0, run.returncode)
    lines = run.lines
    test.assertEqual([NO_SETTINGS] + FEATURES, lines[:3])
    done = skip_setup(lines, 3)
    test.assertEqual(FEATURE_DONE, lines[done] if done < len(lines) else None, lines)
    if board is not None:
        test.assertEqual(board, lines[-len(START_BOARD):], "board print at the end")
    return lines[done + 1:-len(START_BOARD)]
