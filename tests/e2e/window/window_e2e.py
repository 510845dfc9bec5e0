#!/usr/bin/env python3
"""The window host for real, under Xvfb with SDL's X11 driver: screenshots of the window equal
the rasterizer's pictures pixel for pixel, keys sent with xdotool reach the program, closing
the window (or destroying it from another client) ends it with status 130, the program's last
screen stays in the window until a key, and the viewer's closing screen reaches its terminal.

Usage: window_e2e.py VIEWER APPGEN WINDOW_REFERENCE [CASE ...]   (every case when none is named)

Each case has its own Xvfb server and its own folder; the cases run side by side. The window
opens at 1x (ZULK_WINDOW_SCALE=1), so the screenshot is the picture itself. Screenshots of each
case are kept in ./window_shots (as PNG) to look at. Exits 77 (skipped) when Xvfb, xdotool or
imagemagick's import is missing.
"""

import concurrent.futures
import ctypes
import ctypes.util
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
SAMPLES = os.path.join(SOURCE, "samples")
SHOTS = os.path.abspath("window_shots")

VIEWER = APPGEN = REFERENCE = None

# The window's first size at 1x: 80 columns of 9-dot cells, 400 lines shown at 4:3.
WINDOW = (720, 540)
# The graphics title's pulsing ring, which no screenshot can catch at a known radius: the
# ellipse it sweeps in the 640 x 480 picture (centre, radii), where only black and blue show.
RING = (300, 300, 101.5, 75.5)
RING_COLOURS = {(0, 0, 0), (0, 0, 0xAA)}

# xdotool's key names and the key words they give; other keys are given as key words in hex.
KEY = {"Down": "5000", "Return": "1C0D", "Escape": "011B", "F3": "3D00"}
# The pause bar under a drawn file runs a capital letter along its words, so no screenshot
# can be sure to catch the reference's letter: pictures with the bar are compared above it
# (its text row, 24 or 49, starts at these lines of the 540-line picture).
BAR_25, BAR_50 = 24 * 16 * 540 // 400, 49 * 8 * 540 // 400


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        # P6 with no comments: magic, width, height, maxval, one whitespace byte, pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        width, height = int(fields[1]), int(fields[2])
        return Picture(width, height, data[pos + 1:pos + 1 + 3 * width * height])

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        rows = [self.rgb[3 * ((y + r) * self.width + x):3 * ((y + r) * self.width + x + width)]
                for r in range(height)]
        return Picture(width, height, b"".join(rows))

    def save_png(self, path):
        subprocess.run(["convert", f"ppm:-", path], input=self.ppm(), check=True)

    def scaled(self, factor):
        got = subprocess.run(["convert", "ppm:-", "-scale", f"{100 * factor}%", "-depth", "8",
                              "ppm:-"], input=self.ppm(), capture_output=True, check=True)
        return Picture.from_ppm(got.stdout)

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb


def differences(shot, want, mask=None):
    """Pixels of `shot` unlike `want` (outside `mask`, an ellipse where only RING_COLOURS may
    be)."""
    if (shot.width, shot.height) != (want.width, want.height):
        return [f"size {shot.width} x {shot.height}, expected {want.width} x {want.height}"]
    if mask is None and shot.rgb == want.rgb:
        return []
    found = []
    for y in range(want.height):
        row = slice(3 * y * want.width, 3 * (y + 1) * want.width)
        if mask is None and shot.rgb[row] == want.rgb[row]:
            continue
        for x in range(want.width):
            got = shot.pixel(x, y)
            if mask and ((x - mask[0]) / mask[2]) ** 2 + ((y - mask[1]) / mask[3]) ** 2 <= 1:
                if got not in RING_COLOURS:
                    found.append(f"({x}, {y}) in the ring's sweep is {got}")
            elif got != want.pixel(x, y):
                found.append(f"({x}, {y}) is {got}, expected {want.pixel(x, y)}")
            if len(found) >= 5:
                return found
    return found


class Display:
    """A private Xvfb server."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=[write_fd], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], 10)
            chunk = os.read(read_fd, 16) if ready else b""
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.name = ":" + number.decode().strip()

        self.window_manager = None

    def start_window_manager(self):
        """Openbox, a window manager that does full screen and closes windows for the user."""
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while b"window id" not in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout:
            if time.monotonic() > deadline:
                raise AssertionError("openbox did not start")
            time.sleep(0.05)

    def close(self):
        if self.window_manager is not None:
            self.window_manager.terminate()
            self.window_manager.wait()
        self.server.terminate()
        self.server.wait()

    def env(self):
        env = dict(os.environ, DISPLAY=self.name, SDL_VIDEODRIVER="x11", ZULK_WINDOW_SCALE="1")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env(), capture_output=True, **kwargs)

    def close_window(self, window, by_window_manager=False):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW), or asks the
        window manager to close it (_NET_CLOSE_WINDOW, what a pager or a close button does)."""
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.name.encode())
        assert dpy, "cannot open the display"
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.format = 32
        if by_window_manager:
            event.xclient.message_type = x11.XInternAtom(dpy, b"_NET_CLOSE_WINDOW", 0)
            event.xclient.data[1] = 2  # from a pager: the user's own request
            substructure = (1 << 19) | (1 << 20)
            x11.XSendEvent(dpy, x11.XDefaultRootWindow(dpy), 0, substructure,
                           ctypes.byref(event))
        else:
            event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
        x11.XCloseDisplay(dpy)


class Window:
    """A program started with --window on its own display, in folder `cwd`."""

    def __init__(self, display, program, cwd, name, terminal=False, args=(), env=None):
        self.display, self.cwd, self.name, self.program = display, cwd, name, program
        self.master = None
        stdout = subprocess.DEVNULL
        if terminal:  # standard output is a terminal, as when started from a shell
            self.master, slave = pty.openpty()
            stdout = slave
        self.process = subprocess.Popen([program, "--window", *args], cwd=cwd,
                                        env=dict(display.env(), **(env or {})),
                                        stdin=subprocess.DEVNULL, stdout=stdout,
                                        stderr=subprocess.PIPE)
        if terminal:
            os.close(slave)
        self.output = b""
        self.id = self._find(os.path.basename(program))

    def _find(self, title):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                     f"^{title}$").stdout.split()
            if found:
                window = int(found[0])
                self.display.run("xdotool", "windowfocus", "--sync", str(window))
                return window
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended at once: {self.stderr()}")
            time.sleep(0.05)
        raise AssertionError(f"no window named {title!r} came up")

    def stderr(self):
        return self.process.stderr.read().decode(errors="replace") if self.process.stderr else ""

    def screenshot(self):
        got = self.display.run("import", "-window", str(self.id), "-depth", "8", "ppm:-")
        if got.returncode != 0:
            raise AssertionError("import failed: " + got.stderr.decode(errors="replace"))
        return Picture.from_ppm(got.stdout)

    def keys(self, *names):
        self.display.run("xdotool", "key", "--delay", "30", *names, check=True)

    def wait_picture(self, what, wants, box=None, mask=None, above=None, timeout=15.0,
                     ended=False):
        """Polls screenshots until the window's `box` (x, y, width, height) equals one of
        `wants` (only its lines above `above`, when given); saves the last screenshot as
        window_shots/NAME-WHAT.png. With `ended`, the program has ended and the window is
        expected to stay."""
        if above is not None:
            wants = [want.crop(0, 0, want.width, above) for want in wants]
        deadline = time.monotonic() + timeout
        while True:
            shot = self.screenshot()
            part = shot.crop(*box) if box else shot
            if above is not None:
                part = part.crop(0, 0, part.width, min(above, part.height))
            problems = [differences(part, want, mask) for want in wants]
            best = min(problems, key=len)
            if not best or time.monotonic() > deadline:
                os.makedirs(SHOTS, exist_ok=True)
                shot.save_png(os.path.join(SHOTS, f"{self.name}-{what}.png"))
                if best:
                    raise AssertionError(f"{what}: the window never showed the picture:\n  "
                                         + "\n  ".join(best))
                return
            if self.process.poll() is not None:
                raise AssertionError(f"{what}: the program ended ({self.process.returncode})"
                                     + (" and its window with it" if ended else ""))
            time.sleep(0.1)

    def wait_last_screen(self, keys, above=None, wants=None, settle=0.5):
        """After `keys` the program ends: its last screen (`wants`, or the reference's after
        `keys`) stays in the window, and it is still there `settle` seconds later (compared
        above line `above`, when given)."""
        if wants is None:
            wants = references(os.path.basename(self.program), self.cwd, keys, at_end=True)
        self.wait_picture("last-screen", wants, ended=True, above=above)
        time.sleep(settle)
        self.wait_picture("last-screen-still", wants, ended=True, above=above, timeout=0)

    def resize(self, width, height):
        # At the top left, so that all of it is on the screen, which is all a screenshot has.
        self.display.run("xdotool", "windowmove", "--sync", str(self.id), "0", "0", check=True)
        self.display.run("xdotool", "windowsize", "--sync", str(self.id), str(width),
                         str(height), check=True)

    def close(self, by_window_manager=False):
        self.display.close_window(self.id, by_window_manager)

    def wait_exit(self, timeout=10.0):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("the program did not end") from None
        if self.master is not None:
            while select.select([self.master], [], [], 0.2)[0]:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                self.output += chunk
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None


def references(program, cwd, keys, polls=False, at_end=False):
    """The window's pictures after `keys`, at the VGA's four blink and cursor phases; with
    `polls`, keys are pressed (and the picture taken) where the program polls for a key too;
    with `at_end`, the picture is the program's last screen, once it has ended."""
    out = os.path.join(cwd, ".reference")
    got = subprocess.run([REFERENCE] + (["--polls"] if polls else [])
                         + (["--end"] if at_end else []) + [program, cwd, out]
                         + [KEY.get(k, k) for k in keys],
                         capture_output=True)
    assert got.returncode == 0, got.stderr.decode(errors="replace")
    pictures = []
    for phase in range(4):
        path = f"{out}.{phase}.ppm"
        with open(path, "rb") as f:
            picture = Picture.from_ppm(f.read())
        os.remove(path)
        if all(p.rgb != picture.rgb for p in pictures):
            pictures.append(picture)
    return pictures


def gallery(cwd):
    for name in sorted(os.listdir(SAMPLES)):
        if name.upper().endswith(".ANS"):
            shutil.copy(os.path.join(SAMPLES, name), cwd)


def case_viewer_pictures_and_keys(display, cwd):
    gallery(cwd)
    steps = [("title", []), ("second-entry", ["Down"]), ("drawn-file", ["Down", "Return"])]
    wants = {what: references("viewer", cwd, keys) for what, keys in steps}
    w = Window(display, VIEWER, cwd, "viewer")
    try:
        w.wait_picture("title", wants["title"])
        w.keys("Down")
        w.wait_picture("second-entry", wants["second-entry"])
        w.keys("Return")
        w.wait_picture("drawn-file", wants["drawn-file"], above=BAR_25)
        w.keys("Escape")  # the bar's key: back to the list
        w.wait_picture("title-again", wants["second-entry"])
        w.keys("Escape")
        # The closing screen stays until a key. The cursor is left where the pause bar's
        # running letter was when Escape came: the bar's row is not compared.
        w.wait_last_screen(["Down", "Return", "Escape", "Escape"], above=BAR_25)
        w.keys("space")
        status = w.wait_exit()
        assert status == 0, f"exit status {status}: {w.stderr()}"
    finally:
        w.kill()


def case_viewer_pack(display, cwd):
    """A ZIP pack named on the command line is the viewer's folder: its one folder of art is
    listed and drawn as the same files from disk, its hostile names left out, nothing written."""
    disk = os.path.join(cwd, "disk")
    os.mkdir(disk)
    gallery(disk)
    steps = [("title", []), ("second-entry", ["Down"]), ("drawn-file", ["Down", "Return"])]
    wants = {what: references("viewer", disk, keys) for what, keys in steps}
    packed = os.path.join(cwd, "packed")
    tmp = os.path.join(cwd, "tmp")
    os.mkdir(packed)
    os.mkdir(tmp)
    with zipfile.ZipFile(os.path.join(packed, "gallery.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(os.listdir(disk)):
            z.write(os.path.join(disk, name), "GALLERY/" + name)
        z.writestr("../../escape.ans", b"evil")
        z.writestr("/abs.ans", b"evil")
    w = Window(display, VIEWER, packed, "viewer-pack", args=["gallery.zip"], env={"TMPDIR": tmp})
    try:
        w.wait_picture("pack-title", wants["title"])
        w.keys("Down")
        w.wait_picture("pack-second-entry", wants["second-entry"])
        w.keys("Return")
        w.wait_picture("pack-drawn-file", wants["drawn-file"], above=BAR_25)
    finally:
        w.kill()
    assert os.listdir(packed) == ["gallery.zip"], os.listdir(packed)
    assert os.listdir(tmp) == [], os.listdir(tmp)
    assert not os.path.exists(os.path.join(cwd, "escape.ans"))


def case_viewer_80x50(display, cwd):
    gallery(cwd)
    steps = [("80x50-list", ["F3"]), ("80x50-file", ["F3", "Return"])]
    wants = {what: references("viewer", cwd, keys) for what, keys in steps}
    w = Window(display, VIEWER, cwd, "viewer-80x50")
    try:
        w.wait_picture("80x50-list-before", references("viewer", cwd, []))
        w.keys("F3")
        w.wait_picture("80x50-list", wants["80x50-list"])
        w.keys("Return")
        w.wait_picture("80x50-file", wants["80x50-file"], above=BAR_50)
        # Resized: the largest whole scale that fits, centred on black.
        w.resize(1440, 1080)
        w.wait_picture("80x50-file-2x", [p.scaled(2) for p in wants["80x50-file"]],
                       above=2 * BAR_50)
        w.resize(1000, 700)
        w.wait_picture("80x50-file-in-1000x700", wants["80x50-file"], box=(140, 80, 720, 540),
                       above=BAR_50)
        border = w.screenshot()
        assert {border.pixel(x, y) for x, y in ((0, 0), (139, 400), (999, 699), (500, 79))} == {
            (0, 0, 0)}, "the border round the picture is not black"
    finally:
        w.kill()


def case_viewer_closing_screen_on_its_terminal(display, cwd):
    gallery(cwd)
    w = Window(display, VIEWER, cwd, "viewer-closing", terminal=True)
    try:
        w.wait_picture("list", references("viewer", cwd, []))
        w.keys("Escape")
        w.wait_last_screen(["Escape"])
        # A click ends the wait as a key does, with the program's own status.
        w.display.run("xdotool", "mousemove", "--window", str(w.id), "100", "100", "click", "1",
                      check=True)
        status = w.wait_exit()
        assert status == 0, f"exit status {status}: {w.stderr()}"
        text = w.output.decode(errors="replace")
        for credit in ("ansi viewer coded by kestrel", "thanks for watching - keep the scene alive"):
            assert credit in text, f"{credit!r} not printed on the terminal: {text[-2000:]!r}"
    finally:
        w.kill()


def case_viewer_window_closed(display, cwd):
    gallery(cwd)
    w = Window(display, VIEWER, cwd, "viewer-closed", terminal=True)
    try:
        w.wait_picture("list", references("viewer", cwd, []))
        w.close()
        status = w.wait_exit()
        assert status == 130, f"exit status {status}: {w.stderr()}"
        assert b"kestrel" not in w.output, "a closed window printed the closing screen"
    finally:
        w.kill()


def case_viewer_closed_on_its_last_screen(display, cwd):
    # Closed while it shows the last screen: the program's own status, not a close's 130.
    gallery(cwd)
    w = Window(display, VIEWER, cwd, "viewer-closed-at-end")
    try:
        w.wait_picture("list", references("viewer", cwd, []))
        w.keys("Escape")
        w.wait_last_screen(["Escape"])
        w.close()
        status = w.wait_exit()
        assert status == 0, f"exit status {status}: {w.stderr()}"
    finally:
        w.kill()


def case_viewer_window_destroyed(display, cwd):
    # Destroyed by another client (xdotool windowclose), during the run and on the last
    # screen: as a close, with no X error.
    gallery(cwd)
    for at_end, want in ((False, 130), (True, 0)):
        w = Window(display, VIEWER, cwd, f"viewer-destroyed-{'end' if at_end else 'run'}")
        try:
            w.wait_picture("list", references("viewer", cwd, []))
            if at_end:
                w.keys("Escape")
                w.wait_last_screen(["Escape"])
            w.display.run("xdotool", "windowclose", str(w.id), check=True)
            status = w.wait_exit()
            message = w.stderr()
            assert status == want, f"at end {at_end}: exit status {status}: {message}"
            assert "X Error" not in message and "BadWindow" not in message, message
        finally:
            w.kill()


def case_appgen_pictures_and_closed(display, cwd):
    # The title polls for its key while the ring pulses.
    title = references("appgen", cwd, [], polls=True)
    form = references("appgen", cwd, ["Return"], polls=True)
    # The title is 640 x 480 in the 720 x 540 window: at 1x, centred.
    box = ((WINDOW[0] - 640) // 2, (WINDOW[1] - 480) // 2, 640, 480)
    w = Window(display, APPGEN, cwd, "appgen")
    try:
        w.wait_picture("title", title, box=box, mask=RING)
        w.keys("Return")
        w.wait_picture("form", form)
        # Letters with and without Shift, and one beyond ASCII that comes as typed text
        # (e with diaeresis, 89h in code page 437).
        w.display.run("xdotool", "type", "--delay", "50", "Zo\u00eb", check=True)
        w.wait_picture("form-typed", references("appgen", cwd, ["Return", "2C5A", "186F", "0089"],
                                                polls=True))
        w.keys("Return")
        time.sleep(0.3)
        w.close()
        status = w.wait_exit()
        assert status == 130, f"exit status {status}: {w.stderr()}"
        assert os.listdir(cwd) == [], f"files left behind: {os.listdir(cwd)}"
    finally:
        w.kill()


def case_appgen_back_on_the_dos_screen(display, cwd):
    # A whole application, every answer empty: the screen slides back to DOS's, and that stays
    # until a key; then the status is 0 and the file is there.
    typed = ["Return"] * 12 + ["1E41", "342E", "1454", "2D58", "1454", "Return", "space"]
    wants = references("appgen", cwd, [KEY.get(k, "3920" if k == "space" else k) for k in typed],
                       polls=True, at_end=True)
    os.remove(os.path.join(cwd, "A.TXT"))  # written by the reference's run
    w = Window(display, APPGEN, cwd, "appgen-end")
    try:
        w.wait_picture("title", references("appgen", cwd, [], polls=True),
                       box=((WINDOW[0] - 640) // 2, (WINDOW[1] - 480) // 2, 640, 480), mask=RING)
        w.keys(*(["Return"] * 13))
        w.wait_picture("form-filled", references("appgen", cwd, ["Return"] * 13, polls=True))
        w.display.run("xdotool", "type", "--delay", "50", "A.TXT", check=True)
        w.keys("Return")
        time.sleep(0.5)  # the advertisement, until a key
        w.keys("space")
        # The slide back to a blank DOS screen looks like its end all along: a key before the
        # slide has ended (0.75 s) is the program's, so the key is pressed well after.
        w.wait_last_screen(None, wants=wants, settle=2.0)
        w.keys("space")
        status = w.wait_exit()
        assert status == 0, f"exit status {status}: {w.stderr()}"
        assert os.listdir(cwd) == ["A.TXT"], os.listdir(cwd)
    finally:
        w.kill()


def case_viewer_full_screen_under_a_window_manager(display, cwd):
    display.start_window_manager()
    gallery(cwd)
    title = references("viewer", cwd, [])
    w = Window(display, VIEWER, cwd, "viewer-full-screen")
    try:
        w.wait_picture("list", title)
        # Full screen on the 1600 x 1200 screen: 2x, centred. Alt+Enter is no key for the
        # program: the list is the same after it.
        w.keys("alt+Return")
        w.wait_picture("full-screen", [p.scaled(2) for p in title], box=(80, 60, 1440, 1080))
        w.keys("alt+Return")
        w.wait_picture("window-again", title)
        w.close(by_window_manager=True)
        status = w.wait_exit()
        assert status == 130, f"exit status {status}: {w.stderr()}"
    finally:
        w.kill()


def case_viewer_interrupted(display, cwd):
    # Ctrl-C at the terminal it was started from, the system's end, the terminal's hang-up:
    # each ends it as on the terminal host, with 128 + the signal.
    gallery(cwd)
    title = references("viewer", cwd, [])
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        w = Window(display, VIEWER, cwd, f"viewer-{sig.name}", terminal=True)
        try:
            w.wait_picture("list", title)
            w.process.send_signal(sig)
            status = w.wait_exit()
            assert status == 128 + sig, f"{sig.name}: exit status {status}: {w.stderr()}"
        finally:
            w.kill()


def case_appgen_redirected_input(display, cwd):
    # Answers from a file are the keyboard in the window as without it: the same file comes out.
    answers = b"\n" + b"".join(b"answer %d\n" % i for i in range(11)) + b"APP.TXT\n"
    made = {}
    for host, args in (("window", ["--window"]), ("headless", [])):
        folder = os.path.join(cwd, host)
        os.mkdir(folder)
        with open(os.path.join(cwd, "answers.txt"), "wb") as f:
            f.write(answers)
        with open(os.path.join(cwd, "answers.txt"), "rb") as stdin:
            got = subprocess.run([APPGEN] + args, cwd=folder, env=display.env(), stdin=stdin,
                                 capture_output=True, timeout=60)
        assert got.returncode == 0, f"{host}: status {got.returncode}: {got.stderr!r}"
        assert os.listdir(folder) == ["APP.TXT"], f"{host}: {os.listdir(folder)}"
        with open(os.path.join(folder, "APP.TXT"), "rb") as f:
            made[host] = f.read()
    assert made["window"] == made["headless"], "the window's run wrote another file"


def case_no_display(display, cwd):
    # No X server to open a window on: a clear message and status 1, nothing run unseen.
    env = {k: v for k, v in display.env().items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    for program in (VIEWER, APPGEN):
        got = subprocess.run([program, "--window"], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=20)
        message = got.stderr.decode(errors="replace")
        assert got.returncode == 1, f"{program}: status {got.returncode}: {message}"
        assert "no window could be opened" in message, message
    # DISPLAY naming a server that is not there (this display's number plus 100): said so, in
    # one line, with no word of Wayland.
    env["DISPLAY"] = ":%d" % (int(display.name[1:]) + 100)
    got = subprocess.run([VIEWER, "--window"], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=20)
    message = got.stderr.decode(errors="replace")
    assert got.returncode == 1, f"status {got.returncode}: {message}"
    assert message.count("\n") == 1 and f"DISPLAY={env['DISPLAY']}" in message, message
    assert "unset" not in message and "XDG_RUNTIME_DIR" not in message, message


CASES = {
    "viewer_pictures_and_keys": case_viewer_pictures_and_keys,
    "viewer_80x50": case_viewer_80x50,
    "viewer_pack": case_viewer_pack,
    "viewer_closing_screen_on_its_terminal": case_viewer_closing_screen_on_its_terminal,
    "viewer_window_closed": case_viewer_window_closed,
    "viewer_closed_on_its_last_screen": case_viewer_closed_on_its_last_screen,
    "viewer_window_destroyed": case_viewer_window_destroyed,
    "viewer_interrupted": case_viewer_interrupted,
    "viewer_full_screen_under_a_window_manager": case_viewer_full_screen_under_a_window_manager,
    "appgen_pictures_and_closed": case_appgen_pictures_and_closed,
    "appgen_back_on_the_dos_screen": case_appgen_back_on_the_dos_screen,
    "appgen_redirected_input": case_appgen_redirected_input,
    "no_display": case_no_display,
}


def run_case(name):
    display = Display()
    try:
        with tempfile.TemporaryDirectory(prefix=f"window-{name}-") as cwd:
            CASES[name](display, cwd)
        return name, None
    except Exception:
        return name, traceback.format_exc()
    finally:
        display.close()


def main():
    global VIEWER, APPGEN, REFERENCE
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    VIEWER, APPGEN, REFERENCE = (os.path.abspath(p) for p in sys.argv[1:4])
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "convert", "xprop", "openbox")
               if not shutil.which(tool)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/setup installs them)")
        return 77
    names = sys.argv[4:] or list(CASES)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(names)) as pool:
        for name, error in pool.map(run_case, names):
            print(f"{'ok  ' if error is None else 'FAIL'} {name}")
            if error is not None:
                failed += 1
                print(error)
    print(f"{len(names) - failed} of {len(names)} passed; screenshots in {SHOTS}")
    return 1 if failed else 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
