#!/usr/bin/env python3
"""The terminal host for real: a small program in tmux, its cells read back with capture-pane.

Usage: terminal_e2e.py TERM_DEMO [unittest arguments]
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

DEMO = None

# The glyphs of CP437's control range, as the PC shows them.
_CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_glyph(b):
    if b < 0x20:
        return _CONTROL_GLYPHS[b]
    if b == 0x7F:
        return "⌂"
    if b == 0xFF:
        return "\u00a0"
    return bytes([b]).decode("cp437")


class Pane:
    """One tmux server of its own, with the demo run from a shell that records the terminal
    settings before and after it, and its exit status."""

    def __init__(self, width, height, args="", typed=None, wrapper=""):
        self.dir = tempfile.mkdtemp(prefix="zulk-term-")
        # The server's socket in the test's own folder, so that it goes with the folder.
        self.socket = os.path.join(self.dir, "tmux")
        files = {name: os.path.join(self.dir, name) for name in ("before", "after", "status")}
        # Ctrl-C reaches the shell too; its trap (a command, so that the demo gets the default
        # action) keeps it alive to record the demo's status. The crash test leaves no core.
        # With `typed`, standard input is a pipe that brings those keys; `wrapper` is a
        # command the demo is run through.
        feed = "" if typed is None else "printf %s %s | " % ("%s", shlex.quote(typed))
        script = (
            "trap : INT; ulimit -c 0; stty -g > {before}; {feed}{wrapper}{demo} {args}; echo $? > {status}.tmp; "
            "stty -g > {after}; "
            "mv {status}.tmp {status}; exec sleep 600"
        ).format(demo=shlex.quote(DEMO), args=args, feed=feed, wrapper=wrapper,
                 **{k: shlex.quote(v) for k, v in files.items()})
        self.files = files
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "COLORTERM")}
        env.setdefault("TERM", "xterm-256color")
        subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-x", str(width), "-y", str(height), "-s", "t", "sh", "-c", script],
                       check=True, env=env)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def screen(self, escapes=False):
        return self.tmux("capture-pane", "-p", "-N", "-t", "t", *(["-e"] if escapes else []))

    def rows(self, history=False):
        """The rows without their trailing blanks; with the history, the lines scrolled off
        come first."""
        args = ["capture-pane", "-p", "-t", "t"] + (["-S", "-100"] if history else [])
        return [r.rstrip(" ") for r in self.tmux(*args).split("\n")]

    def show(self, fmt):
        return self.tmux("display-message", "-p", "-t", "t", fmt).strip()

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def demo_pid(self):
        shell = int(self.show("#{pane_pid}"))
        with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
            children = f.read().split()
        return int(children[0]) if children else None

    def wait_for(self, what, predicate, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; the screen:\n%s" % (what, self.screen()))

    def status(self, timeout=10.0):
        self.wait_for("the demo to end", lambda: os.path.exists(self.files["status"]), timeout)
        with open(self.files["status"]) as f:
            return int(f.read())

    def settings(self, which):
        with open(self.files[which]) as f:
            return f.read().strip()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


class TerminalHostInTmux(unittest.TestCase):
    def pane(self, width=80, height=25, args="", typed=None, wrapper=""):
        p = Pane(width, height, args, typed, wrapper)
        self.addCleanup(p.close)
        return p

    def started(self, p):
        p.wait_for("the demo's screen", lambda: p.rows()[0].startswith("TERMINAL HOST"))

    def assert_given_back(self, p):
        self.assertEqual(p.settings("before"), p.settings("after"), "terminal settings")
        self.assertEqual(p.show("#{alternate_on}"), "0", "alternate screen left")
        self.assertEqual(p.show("#{cursor_flag}"), "1", "cursor visible")

    def test_shows_the_cells_in_24_bit_colour_and_the_cursor(self):
        p = self.pane()
        self.started(p)
        rows = p.rows()
        self.assertEqual(rows[1], "█" * 16)
        self.assertEqual(rows[2], "o" * 8)
        glyphs = "".join(cp437_glyph(b) for b in range(256))
        for r in range(4):
            self.assertEqual(rows[10 + r], glyphs[64 * r:64 * r + 64].rstrip(" "))
        self.assertTrue(rows[24].startswith("BOTTOM"))
        colored = p.screen(escapes=True).split("\n")
        self.assertIn("38;2;255;255;85", colored[0])  # yellow
        self.assertIn("48;2;0;0;170", colored[0])  # on blue
        palette = re.findall(r"38;2;(\d+);(\d+);(\d+)", colored[1])
        self.assertIn(("170", "85", "0"), palette)  # brown
        self.assertIn(("85", "85", "255"), palette)  # light blue
        self.assertIn("48;2;170;0;170", colored[2])  # magenta background
        self.assertEqual(p.show("#{alternate_on}"), "1")
        self.assertEqual(p.show("#{cursor_x},#{cursor_y}"), "10,5")
        self.assertEqual(p.show("#{cursor_flag}"), "1")

    def test_keys_arrive_as_key_words(self):
        p = self.pane()
        self.started(p)
        for key, word in (("Up", "4800"), ("F1", "3B00"), ("a", "1E61"), ("Escape", "011B"),
                          ("End", "4F00"), ("BSpace", "0E08"), ("Enter", "1C0D")):
            p.keys(key)
            p.wait_for("key %s" % key, lambda: p.rows()[4] == "key " + word)

    def test_a_normal_end_gives_the_terminal_back(self):
        p = self.pane()
        self.started(p)
        p.keys("q")
        self.assertEqual(p.status(), 0)
        self.assert_given_back(p)
        self.assertNotIn("TERMINAL HOST", p.screen())

    def test_ctrl_c_ends_at_once_with_status_130(self):
        p = self.pane()
        self.started(p)
        p.keys("C-c")
        self.assertEqual(p.status(), 130)
        self.assert_given_back(p)

    def test_sigterm_and_sighup_give_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = self.pane()
                self.started(p)
                os.kill(p.demo_pid(), sig)
                self.assertEqual(p.status(), 128 + sig)
                self.assert_given_back(p)

    def test_a_crash_gives_the_terminal_back(self):
        p = self.pane()
        self.started(p)
        p.keys("k")
        self.assertEqual(p.status(), 128 + signal.SIGABRT)
        self.assert_given_back(p)

    def test_redirected_input_is_the_keyboard_and_the_screen_is_the_terminal(self):
        p = self.pane(args="--keep", typed="ab\rq")
        self.assertEqual(p.status(), 0)
        self.assert_given_back(p)
        rows = p.rows(history=True)
        first = rows.index("TERMINAL HOST")
        self.assertEqual(rows[first + 4], "key 1C0D", "the last key before Q was Enter")

    def test_with_standard_output_redirected_the_screen_is_the_controlling_terminal(self):
        out = tempfile.NamedTemporaryFile(delete=False)
        self.addCleanup(os.unlink, out.name)
        p = self.pane(args="> %s" % shlex.quote(out.name))
        self.started(p)
        p.keys("a")
        p.wait_for("key a", lambda: p.rows()[4] == "key 1E61")
        p.keys("q")
        self.assertEqual(p.status(), 0)
        self.assert_given_back(p)
        self.assertEqual(os.path.getsize(out.name), 0, "nothing went to standard output")

    def test_with_standard_output_redirected_and_no_terminal_to_open_it_says_so(self):
        # setsid leaves the program without a controlling terminal, so /dev/tty cannot open;
        # standard input is still the pane's terminal.
        err = os.path.join(tempfile.mkdtemp(prefix="zulk-term-"), "err")
        self.addCleanup(shutil.rmtree, os.path.dirname(err), ignore_errors=True)
        p = self.pane(args="> /dev/null 2> %s" % shlex.quote(err), wrapper="setsid -w ")
        self.assertEqual(p.status(), 2)
        with open(err) as f:
            message = f.read()
        self.assertIn("standard output is not a terminal", message)
        self.assertIn("redirect standard input too", message)
        self.assertEqual(message.count("\n"), 1)

    def test_a_dumb_terminal_gets_a_message_and_a_batch_run_still_works(self):
        err = os.path.join(tempfile.mkdtemp(prefix="zulk-term-"), "err")
        self.addCleanup(shutil.rmtree, os.path.dirname(err), ignore_errors=True)
        for term in ("dumb", ""):
            with self.subTest(term=term):
                p = self.pane(args="2> %s" % shlex.quote(err), wrapper="env TERM=%s " % term)
                self.assertEqual(p.status(), 2)
                with open(err) as f:
                    self.assertEqual(f.read(), "term_demo: the terminal (TERM=%s) cannot place "
                                     "the cursor; the screen needs one that can, such as xterm "
                                     "or the Linux console\n" % term)
                self.assertNotIn("TERMINAL HOST", p.screen())
                self.assertNotIn("\x1b", p.screen())
        # Keys from a file: a batch run with no screen.
        p = self.pane(typed="abq", wrapper="env -u TERM ")
        self.assertEqual(p.status(), 0)
        self.assertNotIn("TERMINAL HOST", p.screen())

    def test_a_narrow_window_shows_the_columns_by_the_cursor_until_it_grows(self):
        p = self.pane(70, 25)
        self.started(p)
        rows = p.rows()
        self.assertTrue(rows[24].startswith("BOTTOM"))
        self.assertEqual(p.show("#{cursor_x},#{cursor_y}"), "10,5")
        p.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
        self.started(p)

    def test_an_80_by_24_window_shows_the_rows_that_matter_and_the_bottom_row(self):
        p = self.pane(80, 24)
        self.started(p)
        rows = p.rows()
        self.assertEqual(len(p.screen().splitlines()), 24)
        self.assertTrue(rows[23].startswith("BOTTOM"), "the bottom row on the last")
        self.assertTrue(rows[22].endswith("▼"), "a mark: a row below is out of view")
        self.assertNotIn("needs a terminal", p.screen())
        p.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
        p.wait_for("the whole screen", lambda: p.rows()[24].startswith("BOTTOM"))
        self.assertFalse(p.rows()[22].endswith("▼"))

    def test_a_larger_window_shows_the_screen_at_the_top_left(self):
        p = self.pane(120, 40)
        self.started(p)
        rows = p.rows()
        self.assertTrue(rows[24].startswith("BOTTOM"))
        self.assertEqual(rows[25].strip(), "")

    def test_the_last_screen_stays_on_the_normal_screen_when_asked(self):
        p = self.pane(args="--keep")
        self.started(p)
        p.keys("q")
        self.assertEqual(p.status(), 0)
        self.assert_given_back(p)
        rows = p.rows(history=True)
        first = rows.index("TERMINAL HOST")
        self.assertEqual(rows[first + 1], "█" * 16)
        self.assertEqual(rows[first + 24], "BOTTOM")
        self.assertIn("38;2;255;255;85", p.tmux("capture-pane", "-p", "-e", "-S", "-100", "-t", "t"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DEMO = os.path.abspath(sys.argv.pop(1))
    if shutil.which("tmux") is None:
        sys.exit("terminal_e2e: tmux is needed")
    unittest.main()
