#!/usr/bin/env python3
"""The programs in real terminals on a virtual X display: Debian's xterm (sixels as a VT340,
and with 16 colours only), kitty (software OpenGL), konsole, rxvt-unicode, alacritty (software
OpenGL), st and xfce4-terminal (on a D-Bus session of its own), each started by the test.

Each terminal answers the host's questions in its own way (rxvt-unicode ends its colour reply
with a bare Esc): in each, the viewer's title and list stay until a key, a file shows in the
VGA colours and Esc ends it with the terminal's colours and settings as they were; appgen's
Handle field stays empty until typed into.

appgen's title is screenshotted 20 times while the ring pulses: the picture must show in every
shot, in the VGA colours, centred; the program's output is recorded on its own pseudo-terminal
and its bytes a second printed. The viewer shows a file of the 16 colours in xterm limited to 16 colours:
they must show as the VGA's, and the terminal's own colours must be back after the exit
(asked with OSC 4 before and after). A terminal that cannot start here is skipped, saying so.

Usage: realterm_e2e.py APPGEN VIEWER [unittest arguments]
With REALTERM_KEEP=1 each terminal's folder (screenshots, the recorded bytes) is kept.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
INSIDE = os.path.join(HERE, "inside.py")
APPGEN = VIEWER = None

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
GREEN, LIGHT_BLUE = VGA[2], VGA[9]
TOLERANCE = 3  # a channel's distance from the VGA value: sixel colours are whole percents
FUZZ = "2%"  # about as much, as ImageMagick measures colour distance


class Display:
    """An Xvfb server of its own, on a display number it chooses."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Picture:
    """A screenshot, looked at through ImageMagick."""

    def __init__(self, png):
        self.png = png
        size = magick("identify", "-format", "%w %h", png).split()
        self.width, self.height = int(size[0]), int(size[1])

    def mask(self, rgb):
        """The arguments that make the pixels of `rgb` white and all others black."""
        return [self.png, "-fuzz", FUZZ, "-fill", "black", "+opaque", "#%06X" % rgb, "-fill",
                "white", "-opaque", "#%06X" % rgb]

    def count(self, rgb):
        return int(float(magick("convert", *self.mask(rgb), "-format", "%[fx:mean*w*h]",
                                "info:")))

    def box(self, rgb):
        """The bounding box (left, top, right, bottom) of the pixels of colour `rgb`."""
        geometry = magick("convert", *self.mask(rgb), "-format", "%@", "info:")  # WxH+X+Y
        size, x, y = geometry.split("+")
        w, h = (int(n) for n in size.split("x"))
        return int(x), int(y), int(x) + w - 1, int(y) + h - 1

    def row(self, y):
        raw = subprocess.run(["convert", self.png, "-crop", "%dx1+0+%d" % (self.width, y),
                              "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
        return [int.from_bytes(raw[i:i + 3], "big") for i in range(0, len(raw), 3)]

    def colours(self):
        raw = subprocess.run(["convert", self.png, "-unique-colors", "-depth", "8", "rgb:-"],
                             check=True, capture_output=True).stdout
        return {int.from_bytes(raw[i:i + 3], "big") for i in range(0, len(raw), 3)}


def magick(*argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def close(a, b):
    return all(abs((a >> s & 0xFF) - (b >> s & 0xFF)) <= TOLERANCE for s in (16, 8, 0))


def dark(p):
    return all((p >> s & 0xFF) < 0x20 for s in (16, 8, 0))


class Terminal:
    """A terminal window running inside.py, which records the program's output and asks the
    terminal's colours before and after it."""

    def __init__(self, display, kind, program, cwd=None, geometry=None, options=()):
        self.dir = tempfile.mkdtemp(prefix="zulk-realterm-")
        self.display = display
        env = {k: v for k, v in os.environ.items()
               if k not in ("COLORTERM", "TERM", "KITTY_WINDOW_ID", "TMUX")}
        env["DISPLAY"] = display.name
        command = ["python3", INSIDE, self.dir] + program
        if kind == "kitty":
            env["LIBGL_ALWAYS_SOFTWARE"] = "1"
            width, height = ("%sc" % n for n in geometry.split("x")) if geometry else \
                ("800", "600")
            argv = ["kitty", "--config", "NONE", "-o", "initial_window_width=" + width, "-o",
                    "initial_window_height=" + height, "-o", "remember_window_size=no"] + command
        elif kind == "konsole":
            env["XDG_RUNTIME_DIR"] = os.path.join(self.dir, "run")
            os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
            env["QT_QPA_PLATFORM"] = "xcb"
            argv = ["konsole", "--separate", "--nofork", "-p", "TerminalColumns=100", "-p",
                    "TerminalRows=40", "-e"] + command
        elif kind == "xterm-vt340":
            argv = ["xterm", "-ti", "vt340", "-geometry", geometry or "100x40", "-xrm",
                    "XTerm*numColorRegisters: 256"] + list(options) + ["-e"] + command
        elif kind == "xterm-16":
            argv = ["xterm", "-geometry", geometry or "100x40", "-xrm",
                    "XTerm*directColor: false"] + \
                list(options) + ["-e"] + command
        elif kind == "xterm":
            argv = ["xterm", "-geometry", geometry or "100x40"] + list(options) + ["-e"] + \
                command
        elif kind == "urxvt":
            argv = ["urxvt", "-geometry", "100x52", "-e"] + command
        elif kind == "alacritty":
            env["LIBGL_ALWAYS_SOFTWARE"] = "1"
            argv = ["alacritty", "-o", "window.dimensions.columns=100", "-o",
                    "window.dimensions.lines=52", "-e"] + command
        elif kind == "st":
            argv = [shutil.which("stterm") or "st", "-g", "100x52", "-e"] + command
        elif kind == "xfce4-terminal":
            env["XDG_RUNTIME_DIR"] = os.path.join(self.dir, "run")
            os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
            argv = ["dbus-run-session", "--", "xfce4-terminal", "--disable-server",
                    "--geometry=100x52", "-x"] + command
        else:
            raise ValueError(kind)
        self.kind = kind
        self.log = open(os.path.join(self.dir, "terminal.log"), "w")
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd or self.dir, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.window = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def started(self, timeout=15.0):
        """Whether the terminal came up and the program runs in it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            if os.path.exists(self.path("started")):
                self.window = self.find_window()
                if self.window:
                    return True
            time.sleep(0.1)
        return False

    def descendants(self):
        """The terminal's process and all under it (a D-Bus session's terminal is a child)."""
        todo, found = [self.proc.pid], []
        while todo:
            pid = todo.pop()
            found.append(pid)
            try:
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    todo += [int(c) for c in f.read().split()]
            except OSError:
                pass
        return found

    def find_window(self):
        for pid in self.descendants():
            ids = self.x("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split()
            if ids:
                return ids[-1]
        return None

    def running(self):
        return not os.path.exists(self.path("status"))

    def settings_kept(self):
        with open(self.path("settings")) as f:
            return f.read().strip() == "same"

    def x(self, *argv):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(argv, env=env, capture_output=True, text=True).stdout

    def shot(self, name):
        png = self.path(name + ".png")
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["import", "-window", self.window, png], env=env, check=True,
                       capture_output=True)
        return png

    def keys(self, *keys):
        self.x("xdotool", "windowfocus", "--sync", self.window)
        self.x("xdotool", "key", "--window", self.window, *keys)

    def output_size(self):
        try:
            return os.path.getsize(self.path("typescript"))
        except OSError:
            return 0

    def output(self):
        with open(self.path("typescript"), "rb") as f:
            return f.read()

    def status(self, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.path("status")):
                with open(self.path("status")) as f:
                    return int(f.read())
            time.sleep(0.1)
        raise AssertionError("the program did not end")

    def palettes(self):
        with open(self.path("palette_before")) as f:
            before = f.read()
        with open(self.path("palette_after")) as f:
            after = f.read()
        return before, after

    def program_pid(self):
        """The program's process, among the terminal's descendants."""
        todo = [self.proc.pid]
        while todo:
            pid = todo.pop()
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip() in ("appgen", "viewer"):
                        return pid
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    todo += [int(c) for c in f.read().split()]
            except OSError:
                pass
        raise AssertionError("the program is not running")

    def close(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.log.close()
        if not os.environ.get("REALTERM_KEEP"):  # kept for a look at the screenshots
            shutil.rmtree(self.dir, ignore_errors=True)


class RealTerminals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [t for t in ("Xvfb", "xdotool", "import", "convert", "script")
                   if shutil.which(t) is None]
        if missing:
            raise unittest.SkipTest("not installed: " + " ".join(missing))
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def terminal(self, kind, program, cwd=None, **how):
        binary = {"xterm-vt340": "xterm", "xterm-16": "xterm"}.get(kind, kind)
        if kind == "st" and shutil.which("stterm"):
            binary = "stterm"
        if shutil.which(binary) is None:
            self.skipTest(kind + " is not installed")
        t = Terminal(self.display, kind, program, cwd, **how)
        self.addCleanup(t.close)
        if not t.started():
            with open(t.path("terminal.log")) as f:
                log = f.read()[-600:]
            print("\n%s cannot start here, skipped:\n%s" % (kind, log), file=sys.stderr)
            self.skipTest(kind + " cannot start here")
        return t

    def wait_for_picture(self, t, timeout=15.0):
        # The logo is there once two shots in a row show it whole and alike: a terminal may
        # still be drawing the first image when the first green shows.
        deadline = time.monotonic() + timeout
        n = 0
        last_box = None
        while time.monotonic() < deadline:
            pic = Picture(t.shot("wait%d" % n))
            n += 1
            box = pic.box(GREEN) if pic.count(GREEN) > 2000 else None
            if box is not None and box == last_box:
                return pic
            last_box = box
            time.sleep(0.2)
        raise AssertionError("%s: the title never showed" % t.kind)

    def check_title(self, kind):
        t = self.terminal(kind, [APPGEN])
        first = self.wait_for_picture(t)
        green = first.count(GREEN)
        size0, time0 = t.output_size(), time.monotonic()
        shots = [t.shot("pulse%02d" % i) for i in range(20)]
        size1, time1 = t.output_size(), time.monotonic()
        rate = (size1 - size0) / (time1 - time0)
        print("\n%s: %d bytes/s while the title pulses (%d bytes in %.1f s)"
              % (kind, rate, size1 - size0, time1 - time0), file=sys.stderr)
        distinct = set()
        for i, png in enumerate(shots):
            pic = Picture(png)
            with open(png, "rb") as f:
                distinct.add(hash(f.read()))
            self.assertGreater(pic.count(GREEN), green * 0.9, "%s: shot %d lacks the logo"
                               % (kind, i))
            self.assertGreater(pic.count(LIGHT_BLUE), 1000, "%s: shot %d lacks the hatch"
                               % (kind, i))
            left, top, right, bottom = pic.box(GREEN)
            # The logo spans x 40-590 of the 640: in the middle, left and right of it the
            # terminal's black goes as far as the picture's margins.
            row = pic.row((top + bottom) // 2)
            x = left - 1
            while x > 0 and dark(row[x]):
                x -= 1
            margin_left = left - x
            x = right + 1
            while x < pic.width - 1 and dark(row[x]):
                x += 1
            margin_right = x - right
            self.assertLess(abs(margin_left - margin_right), pic.width * 0.05,
                            "%s: shot %d off centre (%d, %d)" % (kind, i, margin_left,
                                                                  margin_right))
        self.assertGreater(len(distinct), 3, "%s: the ring does not move" % kind)
        # Ended as SIGTERM ends it: the terminal's colours as they were.
        os.kill(t.program_pid(), signal.SIGTERM)
        self.assertEqual(t.status(), 128 + signal.SIGTERM)
        before, after = t.palettes()
        self.assertEqual(before, after, "%s: the terminal's colours" % kind)
        return t

    def test_title_in_kitty(self):
        t = self.check_title("kitty")
        # kitty edits the picture it shows; nothing is deleted before the exit.
        out = t.output()
        self.assertIn(b"\x1b_Ga=f,", out)
        last_frame = max(out.rfind(b"\x1b_Ga=T,"), out.rfind(b"\x1b_Ga=f,"))
        self.assertGreater(out.find(b"\x1b_Ga=d"), last_frame, "an image deleted while shown")

    def test_title_in_konsole(self):
        t = self.check_title("konsole")
        self.assertIn(b"\x1bP0;1q", t.output(), "sixels, konsole having no synchronized update")

    def test_title_in_xterm_as_vt340(self):
        t = self.check_title("xterm-vt340")
        self.assertIn(b"\x1bP0;1q", t.output())

    def test_viewer_text_in_the_vga_colours_with_16_colours(self):
        folder = tempfile.mkdtemp(prefix="zulk-realterm-art-")
        self.addCleanup(shutil.rmtree, folder, True)
        art = b"".join(b"\x1b[%d;%dm\xdb\xdb\xdb\xdb" % (bright, 30 + c)
                       for bright in (0, 1) for c in range(8)) + b"\x1b[0m\r\n"
        with open(os.path.join(folder, "COLOURS.ANS"), "wb") as f:
            f.write(art * 3)
        t = self.terminal("xterm-16", [VIEWER], cwd=folder)
        before = t.path("palette_before")
        with open(before) as f:
            self.assertEqual(len(f.read().splitlines()), 16, "xterm answers OSC 4")
        time.sleep(3)  # the title's wipe
        t.keys("Return")
        deadline = time.monotonic() + 10
        missing = VGA
        while missing and time.monotonic() < deadline:
            pic = Picture(t.shot("colours"))
            present = set()
            for p in pic.colours():
                for c in VGA:
                    if close(p, c):
                        present.add(c)
            missing = [c for c in VGA if c not in present]
            time.sleep(0.3)
        self.assertEqual(["%06X" % c for c in missing], [], "VGA colours not shown")
        self.assertIn(b"\x1b]4;0;rgb:00/00/00", t.output(), "the palette set")
        t.keys("Escape")
        time.sleep(1)
        t.keys("Escape")
        self.assertEqual(t.status(), 0)
        before, after = t.palettes()
        self.assertEqual(before, after, "the terminal's colours given back")
        self.assertIn(b"\x1b]104\x1b\\", t.output())

    def check_viewer(self, kind):
        """The title and the list stay until a key; a file in the VGA colours; Esc ends it,
        the terminal's colours and settings as they were."""
        folder = tempfile.mkdtemp(prefix="zulk-realterm-art-")
        self.addCleanup(shutil.rmtree, folder, True)
        art = b"".join(b"\x1b[%d;%dm\xdb\xdb\xdb\xdb" % (bright, 30 + c)
                       for bright in (0, 1) for c in range(8)) + b"\x1b[0m\r\n"
        with open(os.path.join(folder, "COLOURS.ANS"), "wb") as f:
            f.write(art * 3)
        t = self.terminal(kind, [VIEWER], cwd=folder)
        time.sleep(6)  # the title's wipe, then the list: nothing the terminal said ends them
        with open(t.path("typed"), "rb") as f:
            typed = f.read()
        self.assertTrue(t.running(), "%s: the viewer ended by itself (typed: %r)" % (kind, typed))
        self.assertGreater(len(Picture(t.shot("list")).colours()), 2, "%s: nothing shown" % kind)
        t.keys("Return")
        deadline = time.monotonic() + 10
        missing = VGA
        while missing and time.monotonic() < deadline:
            pic = Picture(t.shot("colours"))
            present = {c for p in pic.colours() for c in VGA if close(p, c)}
            missing = [c for c in VGA if c not in present]
            time.sleep(0.3)
        self.assertEqual(["%06X" % c for c in missing], [], "%s: VGA colours not shown" % kind)
        self.assertTrue(t.running(), kind)
        t.keys("Escape")
        time.sleep(1)
        t.keys("Escape")
        self.assertEqual(t.status(), 0, kind)
        before, after = t.palettes()
        self.assertEqual(before, after, "%s: the terminal's colours given back" % kind)
        self.assertTrue(t.settings_kept(), "%s: the terminal's settings given back" % kind)

    def check_handle(self, kind):
        """appgen's form (80 x 50, so these terminals open with 52 rows) comes up with its
        Handle field empty, and takes what is typed."""
        t = self.terminal(kind, [APPGEN])
        self.wait_for_picture(t, timeout=20)
        t.keys("x")
        deadline = time.monotonic() + 15
        while b"Personal" not in t.output() and time.monotonic() < deadline:
            time.sleep(0.2)
        form_at = t.output().find(b"Personal")
        self.assertGreaterEqual(form_at, 0, "%s: the form never showed" % kind)
        time.sleep(2)
        shown = t.output()[form_at:]
        for leak in (b"rgb", b"4;1;", b"2026", b"?1;2"):
            self.assertNotIn(leak, shown, "%s: a reply typed into the form" % kind)
        t.keys("T", "y", "r", "a", "s")

        def echoed():  # the characters written since the form, without the sequences
            return re.sub(rb"\x1b\[[0-9;?]*[ -/]*[@-~]", b"", t.output()[form_at:])

        deadline = time.monotonic() + 10
        while b"Tyras" not in echoed() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertTrue(b"Tyras" in echoed(), "%s: the handle's echo" % kind)
        self.assertTrue(t.running(), kind)
        os.kill(t.program_pid(), signal.SIGTERM)
        self.assertEqual(t.status(), 128 + signal.SIGTERM, kind)
        before, after = t.palettes()
        self.assertEqual(before, after, "%s: the terminal's colours given back" % kind)
        self.assertTrue(t.settings_kept(), "%s: the terminal's settings given back" % kind)

    def test_viewer_in_rxvt_unicode(self):
        self.check_viewer("urxvt")

    def test_handle_in_rxvt_unicode(self):
        self.check_handle("urxvt")

    def test_viewer_in_alacritty(self):
        self.check_viewer("alacritty")

    def test_handle_in_alacritty(self):
        self.check_handle("alacritty")

    def test_viewer_in_st(self):
        self.check_viewer("st")

    def test_handle_in_st(self):
        self.check_handle("st")

    def test_viewer_in_xfce4_terminal(self):
        self.check_viewer("xfce4-terminal")

    def test_handle_in_xfce4_terminal(self):
        self.check_handle("xfce4-terminal")

    def test_the_palette_is_given_back_after_a_crash(self):
        folder = tempfile.mkdtemp(prefix="zulk-realterm-art-")
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(folder, "ONE.ANS"), "wb") as f:
            f.write(b"\x1b[1;33mone\r\n")
        t = self.terminal("xterm-16", [VIEWER], cwd=folder)
        deadline = time.monotonic() + 10
        while b"\x1b]4;0;rgb:00/00/00" not in t.output() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertIn(b"\x1b]4;0;rgb:00/00/00", t.output(), "the palette set")
        os.kill(t.program_pid(), signal.SIGSEGV)
        self.assertEqual(t.status(), 128 + signal.SIGSEGV)
        before, after = t.palettes()
        self.assertEqual(before, after, "the terminal's colours given back")



    # The programs in the size xterm opens at, 80 x 24, and in a window whose own background
    # is white.

    @staticmethod
    def one_file_folder(name, art):
        folder = tempfile.mkdtemp(prefix="zulk-realterm-art-")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(art)
        return folder

    def wait_for(self, t, what, test, timeout=15.0):
        deadline = time.monotonic() + timeout
        n = 0
        while time.monotonic() < deadline:
            pic = Picture(t.shot("%s%d" % (what, n)))
            n += 1
            if test(pic):
                return pic
            time.sleep(0.3)
        raise AssertionError("%s: %s never showed" % (t.kind, what))

    def test_viewer_at_80x24_in_xterm_as_vt340_in_the_vgas_pixels(self):
        self.check_viewer_at_80x24_in_pixels("xterm-vt340", b"\x1bP0;1q")

    def test_viewer_at_80x24_in_kitty_in_the_vgas_pixels(self):
        self.check_viewer_at_80x24_in_pixels("kitty", b"\x1b_Ga=T,")

    def check_viewer_at_80x24_in_pixels(self, kind, pixels):
        # Too few rows for the text, so the text screen is shown in pixels, by itself; the
        # drawn file is compared with the rasterizer's picture of it (ansishot's).
        art = b"".join(b"\x1b[%d;%dm" % (bright, 30 + c) + b"\xdb" * 10
                       for bright in (0, 1) for c in range(1, 8)) + b"\x1b[0m\r\n"
        folder = self.one_file_folder("BARS.ANS", art * 4)
        self.addCleanup(shutil.rmtree, folder, True)
        t = self.terminal(kind, [VIEWER], cwd=folder, geometry="80x24")
        self.wait_for(t, "title", lambda p: p.count(VGA[9]) > 500)  # the blue logo
        self.assertIn(pixels, t.output(), "pixels")
        self.assertNotIn(b"needs a terminal", t.output())
        time.sleep(3)  # the title's wipe
        t.keys("Return")
        drawn = self.wait_for(t, "drawn", lambda p: p.count(VGA[14]) > 200)
        time.sleep(1)  # the picture settled
        drawn = Picture(t.shot("settled"))
        ansishot = os.path.join(os.path.dirname(VIEWER), "ansishot")
        if os.path.exists(ansishot):
            ref = t.path("reference.png")
            subprocess.run([ansishot, os.path.join(folder, "BARS.ANS"), "--font9", "--aspect",
                            "--png", ref], check=True)
            reference = Picture(ref)
            # Each colour's share of the picture's colour, screenshot against the rasterizer's.
            shot_total = sum(drawn.count(c) for c in VGA[1:8] + VGA[9:16])
            ref_total = sum(reference.count(c) for c in VGA[1:8] + VGA[9:16])
            for c in VGA[1:7] + VGA[9:15]:
                self.assertAlmostEqual(drawn.count(c) / shot_total, reference.count(c) / ref_total,
                                       delta=0.02, msg="%06X" % c)
        t.keys("Escape")
        time.sleep(1.5)
        t.keys("Escape")
        self.assertEqual(t.status(), 0)
        self.assertIn(b"thanks for watching", t.output(), "the closing screen printed")

    def test_appgen_form_at_80x24_in_plain_xterm_by_keys(self):
        folder = tempfile.mkdtemp(prefix="zulk-realterm-out-")
        self.addCleanup(shutil.rmtree, folder, True)
        t = self.terminal("xterm", [APPGEN], cwd=folder, geometry="80x24")
        self.wait_for(t, "title", lambda p: p.count(GREEN) > 500)
        t.keys("space")
        time.sleep(2)
        answers = ["Tyras", "Jo Doe", "555-0101", "555-0102", "1 Main St", "Elm, ST 00000",
                   "Artist", "14400", "none", "100% sure", "see you", "apply.ans"]
        for a in answers:
            t.x("xdotool", "type", "--window", t.window, "--delay", "20", a)
            t.keys("Return")
            time.sleep(0.3)
        time.sleep(1)
        t.keys("space")  # the advertisement
        self.assertEqual(t.status(), 0)
        with open(os.path.join(folder, "APPLY.ANS"), "rb") as f:
            self.assertIn(b"Tyras", f.read())
        self.assertNotIn(b"needs a terminal", t.output())

    def test_no_white_outside_the_pcs_picture_in_xterm_with_a_white_background(self):
        # xterm's 6 x 13 font in a border of 2 pixels, 100 x 30 cells. In text the PC's picture
        # is the 80 x 25 cells at the top left; in pixels (--pixels) the 4:3 picture of 84 x 29
        # cells, centred from cell 8 on. Everything else is black, the border included.
        folder = self.one_file_folder("ONE.ANS", b"\x1b[1;33mone\r\n")
        self.addCleanup(shutil.rmtree, folder, True)
        for kind, argv, picture in (("xterm", [VIEWER], "2,2 481,326"),
                                    ("xterm-vt340", [VIEWER, "--pixels"], "50,0 553,500")):
            t = self.terminal(kind, argv, cwd=folder, geometry="100x30",
                              options=("-bg", "white", "-fg", "black"))
            self.wait_for(t, "list", lambda p: p.count(VGA[9]) > 500)
            for n in range(3):
                time.sleep(1)
                outside = t.path("outside%d.png" % n)
                magick("convert", t.shot("white%d" % n), "-fill", "black", "-draw",
                       "rectangle " + picture, outside)
                self.assertEqual(Picture(outside).count(0xFFFFFF), 0,
                                 "%s: white outside the PC's picture (%s)" % (kind, outside))
            t.keys("Escape")
            time.sleep(1.5)
            t.keys("Escape")
            self.assertEqual(t.status(), 0)
            t.close()

if __name__ == "__main__":
    APPGEN, VIEWER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
