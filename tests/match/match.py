#!/usr/bin/env python3
"""Plays short games between Brenvalor and Fairy-Max over the xboard protocol.

The driver stands in for the GUI: it starts both engines, relays every move
with the clocks, keeps the clocks itself, and fails when either engine calls a
move illegal, answers a command it does not know, crashes, hangs, or oversteps
its clock. A game ends when either engine announces a result, or as an
adjudicated draw after MAX_PLIES plies.

Brenvalor is started as the protocol tests start it (tests/protocol/harness.py):
the environment variable BRENVALOR names it, BRENVALOR_EMULATOR (for example
"wine" for the Windows build) is put in front of it when set, and so is
BRENVALOR_RELAY, the relay that gives the Windows program a Windows pipe as
standard input, as a GUI does.
Fairy-Max is installed from Debian when it is missing.
"""

import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "protocol"))
from harness import program_command  # noqa: E402

FAIRYMAX = "/usr/games/fairymax"
GAMES = 2
MAX_PLIES = 80
CLOCK_CENTISECONDS = 1000      # each side's time for the whole game
LEVEL = "level 0 1 0"          # one period, no increment; the clocks come with time and otim
START_TIMEOUT = 60             # seconds an engine may take to start (Wine is slow to boot)
MOVE_TIMEOUT = 30              # seconds without a move after which an engine counts as hung
QUIT_TIMEOUT = 20

RESULT = re.compile(r"^(1-0|0-1|1/2-1/2)(\s.*)?$|^resign$")
FAULTS = ("Illegal move", "Unknown Command", "Error")


class MatchFailure(Exception):
    pass


class Engine:
    """One engine process; its output lines go to the shared queue as (engine, line)."""

    def __init__(self, name, command, cwd, lines):
        self.name = name
        env = dict(os.environ)
        env.setdefault("WINEDEBUG", "-all")
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=cwd, env=env)
        self.errors = []
        threading.Thread(target=self._read, args=(lines,), daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read(self, lines):
        for raw in self.proc.stdout:
            lines.put((self, raw.decode("latin-1").rstrip("\r\n")))
        lines.put((self, None))

    def _read_errors(self):
        for raw in self.proc.stderr:
            self.errors.append(raw.decode("latin-1").rstrip("\r\n"))

    def send(self, *commands):
        try:
            self.proc.stdin.write("".join(c + "\n" for c in commands).encode("latin-1"))
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise MatchFailure("%s: cannot write to it, it has ended" % self.name)

    def quit(self):
        try:
            self.send("quit")
            self.proc.stdin.close()
        except MatchFailure:
            pass
        try:
            return self.proc.wait(QUIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise MatchFailure("%s: did not end after quit" % self.name)


class Game:
    def __init__(self, brenvalor_command, brenvalor_white, ponder, cwd):
        self.lines = queue.Queue()
        self.brenvalor = Engine("Brenvalor", brenvalor_command, cwd, self.lines)
        self.fairymax = Engine("Fairy-Max", [FAIRYMAX], cwd, self.lines)
        self.white, self.black = ((self.brenvalor, self.fairymax) if brenvalor_white
                                  else (self.fairymax, self.brenvalor))
        self.ponder = ponder
        self.moves = []
        self.result = None

    def next_line(self, timeout, waiting_for):
        """The next output line of either engine; checks it for faults and results."""
        try:
            engine, line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise MatchFailure("hang: no %s within %d seconds" % (waiting_for, timeout))
        if line is None:
            raise MatchFailure("%s ended unexpectedly (exit status %s) %s"
                               % (engine.name, engine.proc.poll(), " | ".join(engine.errors[-5:])))
        for fault in FAULTS:
            if line.startswith(fault):
                raise MatchFailure("%s said: %s (moves so far: %s)" % (engine.name, line, " ".join(self.moves)))
        if RESULT.match(line) and self.result is None:
            self.result = "%s (%s)" % (line, engine.name)
        return engine, line

    def wait_for(self, engine, wanted, timeout, waiting_for):
        deadline = time.monotonic() + timeout
        while True:
            source, line = self.next_line(max(0.0, deadline - time.monotonic()), waiting_for)
            if source is engine and line == wanted:
                return

    def start(self):
        self.brenvalor.send("xboard", "protover 2")
        self.wait_for(self.brenvalor, "feature done=1", START_TIMEOUT, "Brenvalor start-up")
        self.fairymax.send("xboard", "protover 2")
        self.wait_for(self.fairymax, "feature done=1", START_TIMEOUT, "Fairy-Max start-up")
        for engine, extra in ((self.brenvalor, "hard" if self.ponder else "easy"), (self.fairymax, "easy")):
            engine.send("new", LEVEL, extra, "ping 1")
            self.wait_for(engine, "pong 1", START_TIMEOUT, engine.name + " pong")

    def move_of(self, engine, clock_left):
        """Waits for the move of `engine`; returns it and the time it took, in centiseconds."""
        started = time.monotonic()
        while True:
            source, line = self.next_line(MOVE_TIMEOUT, "move from " + engine.name)
            if self.result is not None:
                return None, 0
            if source is engine and line.startswith("move "):
                used = int((time.monotonic() - started) * 100)
                if used > clock_left:
                    raise MatchFailure("%s lost on time: %d centiseconds used, %d left (moves: %s)"
                                       % (engine.name, used, clock_left, " ".join(self.moves)))
                return line.split()[1], used

    def send_clocks(self, engine, clocks, side):
        engine.send("time %d" % clocks[side], "otim %d" % clocks[1 - side])

    def play(self):
        self.start()
        clocks = [CLOCK_CENTISECONDS, CLOCK_CENTISECONDS]
        engines = (self.white, self.black)
        self.send_clocks(self.white, clocks, 0)
        self.white.send("go")
        side = 0
        while len(self.moves) < MAX_PLIES:
            move, used = self.move_of(engines[side], clocks[side])
            if move is None:
                break
            clocks[side] -= used
            self.moves.append(move)
            side = 1 - side
            other = engines[side]
            self.send_clocks(other, clocks, side)
            other.send(("usermove " if other is self.brenvalor else "") + move)
        if self.result is None:
            self.result = "1/2-1/2 {adjudicated after %d plies}" % len(self.moves)
        for engine in (self.brenvalor, self.fairymax):
            status = engine.quit()
            if engine is self.brenvalor and status != 0:
                raise MatchFailure("Brenvalor ended with status %s %s" % (status, " | ".join(engine.errors[-5:])))
        return clocks

    def abort(self):
        for engine in (self.brenvalor, self.fairymax):
            if engine.proc.poll() is None:
                engine.proc.kill()
                engine.proc.wait()


def ensure_fairymax():
    if os.path.exists(FAIRYMAX):
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    install = ["apt-get", "install", "-y", "-qq", "fairymax"]
    if subprocess.run(install, env=env, stdout=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL)
        subprocess.run(install, env=env, stdout=subprocess.DEVNULL)
    if not os.path.exists(FAIRYMAX):
        raise SystemExit("Fairy-Max could not be installed")


def main():
    ensure_fairymax()
    command = program_command()
    failures = 0
    for number in range(GAMES):
        brenvalor_white = number % 2 == 0
        ponder = number % 2 == 1
        cwd = tempfile.mkdtemp(prefix="brenvalor-match-")
        game = Game(command, brenvalor_white, ponder, cwd)
        title = "game %d: Brenvalor %s%s" % (number + 1, "White" if brenvalor_white else "Black",
                                             ", pondering" if ponder else "")
        try:
            clocks = game.play()
            print("%s: %s after %d plies, clocks left %d/%d cs\n  %s"
                  % (title, game.result, len(game.moves), clocks[0], clocks[1], " ".join(game.moves)))
        except MatchFailure as failure:
            game.abort()
            failures += 1
            print("%s: FAILED: %s" % (title, failure))
        finally:
            shutil.rmtree(cwd, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
