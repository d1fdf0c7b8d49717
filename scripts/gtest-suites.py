#!/usr/bin/env python3
"""Runs a GoogleTest program with each test suite in a process of its own.

    gtest-suites.py [EMULATOR...] PROGRAM

Used for the Windows build under Wine, where a process per test case is too slow
and one process for everything lets a suite inherit what an earlier one left
behind: the Windows input poll fixes its standard-input handle at its first call,
so two suites that each put their own pipe on standard input cannot share a process.
Prints one line per suite and the whole output of every suite that fails; the
exit status is 0 when every suite passes.
"""

import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

SUITE_TIMEOUT_SECONDS = 600


def list_suites(command):
    listing = subprocess.run(command + ["--gtest_list_tests"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    suites = []
    for line in listing.stdout.decode("latin-1").splitlines():
        words = line.split()
        if line[:1] not in ("", " ") and words and words[0].endswith("."):
            suites.append(words[0])
    return suites


def run_suite(command, suite):
    """Runs one suite; returns (passed, seconds, output)."""
    start = time.monotonic()
    try:
        run = subprocess.run(command + ["--gtest_filter=" + suite + "*"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=SUITE_TIMEOUT_SECONDS)
        passed, output = run.returncode == 0, run.stdout
    except subprocess.TimeoutExpired as expired:
        passed = False
        output = (expired.stdout or b"") + b"\n*** timed out after %d s\n" % SUITE_TIMEOUT_SECONDS
    return passed, time.monotonic() - start, output.decode("latin-1")


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__)
        return 2
    suites = list_suites(command)
    if not suites:
        print("no test suites found in " + " ".join(command))
        return 1
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        results = list(pool.map(lambda suite: run_suite(command, suite), suites))
    failed = []
    for suite, (passed, seconds, output) in zip(suites, results):
        print("%-6s %s (%.1f s)" % ("ok" if passed else "FAILED", suite, seconds))
        if not passed:
            failed.append((suite, output))
    for suite, output in failed:
        print("\n===== %s\n%s" % (suite, output))
    print("\n%d of %d suites passed" % (len(suites) - len(failed), len(suites)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
