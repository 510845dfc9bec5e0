#!/usr/bin/env python3
"""How long the programs take to start and end, run after run: `viewer --version`, and appgen
as a batch (the example answers on standard input, in a fresh folder each run). Most of it is
the dynamic loader's: the window's libraries (SDL, X11, Wayland) are loaded only for --window,
from the window host's module.

Usage: startup.py BIN_DIR [RUNS]   (e.g. tests/bench/launch/startup.py build/bin)
Prints the median and the fastest run of each, in milliseconds.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ANSWERS = os.path.join(HERE, "..", "..", "e2e", "headless", "answers.txt")


def timed(args, stdin=None, cwd=None):
    start = time.perf_counter()
    subprocess.run(args, input=stdin, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def batch(appgen, answers):
    folder = tempfile.mkdtemp(prefix="zulk-startup-")
    try:
        return timed([appgen], stdin=answers, cwd=folder)
    finally:
        shutil.rmtree(folder)


def report(what, run, runs):
    for _ in range(10):  # warm the page cache
        run()
    times = sorted(run() for _ in range(runs))
    print(f"{what:<20} median {statistics.median(times) * 1000:6.2f} ms   "
          f"fastest {times[0] * 1000:6.2f} ms   ({runs} runs)")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    viewer, appgen = os.path.join(bin_dir, "viewer"), os.path.join(bin_dir, "appgen")
    with open(ANSWERS, "rb") as f:
        answers = f.read()
    report("viewer --version", lambda: timed([viewer, "--version"]), runs)
    report("appgen batch", lambda: batch(appgen, answers), max(runs // 3, 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
