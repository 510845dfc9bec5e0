#!/usr/bin/env python3
"""appgen's graphics title in tmux, as block symbols: the CPU it uses and the bytes it writes
while the ring pulses.

Usage: title_in_tmux.py APPGEN [SECONDS] [WIDTHxHEIGHT]

The program runs in a private tmux server (TERM tmux-256color, so that the title is drawn as
block symbols in 256 colours, or in direct colour where COLORTERM says so). Once the title is
up, the program's user and system time (/proc/PID/stat) and the bytes it wrote
(/proc/PID/io, wchar) are read at the start and at the end of SECONDS (default 10), and given
as a share of one core, bytes a second and, where the ring's frames are counted from the
writes, bytes a frame.
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e", "terminal"))
from tmux_pane import Pane  # noqa: E402  the private tmux server of the end-to-end tests


def coloured(screen):
    """Some cell that is neither blank nor grey on black: the title is up."""
    return any(c.bg not in (0,) or c.fg not in (7, 0) and c.ch != " "
               for row in screen.rows for c in row)


def pid_of(pane):
    shell = int(pane.display("#{pane_pid}"))
    with open(f"/proc/{shell}/task/{shell}/children") as f:
        children = f.read().split()
    return int(children[0])


def sample(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    with open(f"/proc/{pid}/io") as f:
        io = dict(line.split(": ") for line in f.read().splitlines())
    writes = int(io["syscw"])
    return time.monotonic(), ticks, int(io["wchar"]), writes


def main():
    appgen = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    width, height = (int(n) for n in (sys.argv[3] if len(sys.argv) > 3 else "80x25").split("x"))
    pane = Pane("title-bench", appgen, {}, width=width, height=height)
    try:
        pane.wait("the graphics title", coloured, timeout=30)
        time.sleep(1.0)  # past the first whole frame
        pid = pid_of(pane)
        t0, c0, w0, s0 = sample(pid)
        time.sleep(seconds)
        t1, c1, w1, s1 = sample(pid)
        hz = os.sysconf("SC_CLK_TCK")
        elapsed = t1 - t0
        cpu = (c1 - c0) / hz / elapsed
        rate = (w1 - w0) / elapsed
        writes = s1 - s0
        print(f"appgen title in tmux {width}x{height}, {elapsed:.1f} s: "
              f"CPU {100 * cpu:.1f} % of a core, {rate / 1024:.1f} KB/s written, "
              f"{writes / elapsed:.1f} writes/s"
              + (f", {(w1 - w0) / writes / 1024:.2f} KB a write" if writes else ""))
        pane.keys("Escape")
    finally:
        pane.close()


if __name__ == "__main__":
    main()
