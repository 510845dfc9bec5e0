#!/usr/bin/env python3
"""How long the viewer's opening wipe and a drawn file (delay 0) take in real terminals, with
the text screen as text and in the VGA's pixels (--pixels), and the bytes a second written
while the list waits. Each terminal (kitty, xterm as a VT340) is started on an Xvfb of its own
by the real-terminal test's machinery; one missing is skipped.

A phase ends when the output goes quiet (under 1500 bytes in 400 ms after the wipe, 5000 after
the drawing, where the pause bar's letter moves while it waits for a key). The times include the terminal's own drawing, as a user sees them.

Usage: pixels_realterm.py VIEWER ART_FILE [RUNS]
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e",
                                "realterm"))
import realterm_e2e as rt  # noqa: E402



def quiet_after(t, start, quiet=1500, timeout=30.0):
    """When the output went quiet after `start`: the beginning of the first 400 ms in which
    less than `quiet` bytes came (a blinking cursor, the pause bar's moving letter still send
    a little)."""
    samples = []
    while time.monotonic() - start < timeout:
        time.sleep(0.02)
        now = time.monotonic()
        samples.append((now, t.output_size()))
        while samples and now - samples[0][0] > 0.4:
            samples.pop(0)
        if now - start > 0.5 and samples[-1][1] - samples[0][1] < quiet:
            return samples[0][0] - start
    return float("nan")


def run(display, kind, viewer, folder, pixels):
    argv = [viewer] + (["--pixels"] if pixels else [])
    t = rt.Terminal(display, kind, argv, cwd=folder)
    try:
        if not t.started():
            return None
        start = os.path.getmtime(t.path("started"))
        start = time.monotonic() - (time.time() - start)
        wipe = quiet_after(t, start)
        size0, time0 = t.output_size(), time.monotonic()
        time.sleep(3)
        idle = (t.output_size() - size0) / (time.monotonic() - time0)
        t.keys("Return")
        pressed = time.monotonic()
        drawn = quiet_after(t, pressed, quiet=5000)
        t.keys("Escape")
        time.sleep(1)
        t.keys("Escape")
        t.status()
        return wipe, drawn, idle
    finally:
        t.close()


def main():
    viewer, art = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    folder = tempfile.mkdtemp(prefix="zulk-pixels-bench-")
    shutil.copy(art, os.path.join(folder, os.path.basename(art).upper()))
    display = rt.Display()
    try:
        print("%-12s %-7s %10s %10s %14s" % ("terminal", "screen", "wipe s", "drawn s",
                                             "list bytes/s"))
        for kind in ("kitty", "xterm-vt340"):
            if shutil.which(kind.split("-")[0]) is None:
                print("%s: not installed, skipped" % kind)
                continue
            for pixels in (False, True):
                results = [r for r in (run(display, kind, viewer, folder, pixels)
                                       for _ in range(runs)) if r]
                if not results:
                    print("%s: cannot start here, skipped" % kind)
                    break
                med = [sorted(x)[len(x) // 2] for x in zip(*results)]
                print("%-12s %-7s %10.2f %10.2f %14.0f" % (kind, "pixels" if pixels else "text",
                                                           *med))
    finally:
        display.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
