#!/usr/bin/env python3
"""The window host on a real X server (Xvfb): CPU of the viewer idle on its list, and the time
from a key press to the changed picture.

Usage: window_bench.py VIEWER [SECONDS]   (e.g. build/bin/viewer 5)

The idle CPU is the process's user and system time (/proc/PID/stat) over SECONDS while the
list waits; the latency is from an XTEST key press (Down, then Up) to the first change of the
list's highlight read back from the window, over 40 presses.
"""

import ctypes
import ctypes.util
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e", "window"))
import window_e2e  # noqa: E402


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Xlib:
    def __init__(self, display_name):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display_name.encode())

    def pixel(self, window, x, y):
        image = self.x.XGetImage(self.dpy, window, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        value = self.x.XGetPixel(image, 0, 0)
        self.x.XDestroyImage(image)
        return value

    def press(self, keysym):
        code = self.x.XKeysymToKeycode(self.dpy, keysym)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)


XK_UP, XK_DOWN = 0xFF52, 0xFF54


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    viewer = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    display = window_e2e.Display()
    try:
        with tempfile.TemporaryDirectory(prefix="window-bench-") as cwd:
            window_e2e.SHOTS = os.path.join(cwd, ".shots")
            window_e2e.gallery(cwd)
            w = window_e2e.Window(display, viewer, cwd, "bench")
            try:
                # The list is up once the title's wipe is over.
                window_e2e.REFERENCE = os.path.join(os.path.dirname(viewer), "window_reference")
                w.wait_picture("list", window_e2e.references("viewer", cwd, []))
                time.sleep(0.5)
                before, start = cpu_seconds(w.process.pid), time.monotonic()
                time.sleep(seconds)
                used = cpu_seconds(w.process.pid) - before
                elapsed = time.monotonic() - start
                print(f"idle on the list: {100 * used / elapsed:.2f} % of a core "
                      f"({used:.3f} s of CPU in {elapsed:.1f} s)")

                # The first entry's highlight, at column 1 of row 18 (9-dot cells, 400 lines
                # shown as 540): a pixel inside the cell that turns from grey to black.
                x, y = 9 * 2 + 4, (18 * 16 + 8) * 540 // 400
                xlib = Xlib(display.name)
                latencies = []
                for i in range(40):
                    before = xlib.pixel(w.id, x, y)
                    t0 = time.perf_counter()
                    xlib.press(XK_DOWN if i % 2 == 0 else XK_UP)
                    while xlib.pixel(w.id, x, y) == before:
                        if time.perf_counter() - t0 > 2:
                            raise AssertionError("the picture did not change after a key")
                    latencies.append(time.perf_counter() - t0)
                    time.sleep(0.05)
                ms = sorted(1000 * t for t in latencies)
                print(f"key to changed picture: median {statistics.median(ms):.1f} ms, "
                      f"90th percentile {ms[int(0.9 * len(ms))]:.1f} ms, max {ms[-1]:.1f} ms")
            finally:
                w.kill()
    finally:
        display.close()
    return 0


if __name__ == "__main__":
    if not shutil.which("Xvfb"):
        print("Xvfb is not installed (scripts/setup installs it)")
        sys.exit(77)
    sys.exit(main())
