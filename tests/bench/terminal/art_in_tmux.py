#!/usr/bin/env python3
"""A file of art drawn by the viewer in tmux: the bytes the program writes from Enter on the
list to the bar that waits at the file's end (or at its first page), and the writes (frames).

Usage: art_in_tmux.py VIEWER [--delay N] FILE...

With --delay, F2 is pressed N times first (a delay of N ms after each character), so that the
file is drawn over many frames.

The bytes from the program's start (its title and list) are given too. Each file is shown alone in a private tmux server of 80 x 25 (TERM tmux-256color); the bytes
come from /proc/PID/io (wchar, syscw).
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e", "terminal"))
from tmux_pane import Pane  # noqa: E402  the private tmux server of the end-to-end tests
from viewer_e2e import bar_up, title_frame_up  # noqa: E402


def io_of(pid):
    with open(f"/proc/{pid}/io") as f:
        io = dict(line.split(": ") for line in f.read().splitlines())
    return int(io["wchar"]), int(io["syscw"])


def pid_of(pane):
    shell = int(pane.display("#{pane_pid}"))
    with open(f"/proc/{shell}/task/{shell}/children") as f:
        return int(f.read().split()[0])


def main():
    viewer = os.path.abspath(sys.argv[1])
    files = sys.argv[2:]
    delay = 0
    if files[:1] == ["--delay"]:
        delay, files = int(files[1]), files[2:]
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(path).upper()
        pane = Pane("art-bench", viewer, {name: data}, width=80, height=25)
        try:
            pane.wait("the list", title_frame_up, timeout=30)
            if delay:
                pane.keys(*["F2"] * delay)
            time.sleep(0.5)
            pid = pid_of(pane)
            w0, s0 = io_of(pid)
            t0 = time.monotonic()
            pane.keys("Enter")
            pane.wait("the bar", bar_up, timeout=120)
            t1 = time.monotonic()
            w1, s1 = io_of(pid)
            print(f"{name}: {(w1 - w0) / 1024:.1f} KB in {s1 - s0} writes, {t1 - t0:.1f} s "
                  f"(from the start: {w1 / 1024:.1f} KB in {s1} writes)")
            pane.keys("Escape")
        finally:
            pane.close()


if __name__ == "__main__":
    main()
