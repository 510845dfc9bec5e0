"""A program running in a private tmux server, and its screen read back as VGA cells.

Each Pane starts its own tmux server (its own socket, no user configuration) in a
temporary folder, so that tests can run side by side and leave nothing behind.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

# The VGA text palette, by colour number.
VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
# ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to VGA numbers.
ANSI_TO_VGA = [0, 4, 2, 6, 1, 5, 3, 7]
DEFAULT_FG, DEFAULT_BG = 7, 0
# The blanks, whose foreground is not seen (and not sent again when only it changes).
BLANKS = (" ", "\u00a0")


def nearest_vga(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(VGA[i], rgb)))


def xterm256_to_vga(n):
    if n < 16:
        return ANSI_TO_VGA[n % 8] + (8 if n >= 8 else 0)
    if n < 232:
        levels = [0, 95, 135, 175, 215, 255]
        n -= 16
        return nearest_vga((levels[n // 36], levels[n // 6 % 6], levels[n % 6]))
    grey = 8 + 10 * (n - 232)
    return nearest_vga((grey, grey, grey))


class Cell:
    __slots__ = ("ch", "fg", "bg")

    def __init__(self, ch, fg, bg):
        self.ch, self.fg, self.bg = ch, fg, bg

    @property
    def attr(self):
        return self.bg << 4 | self.fg

    @property
    def look(self):
        """The cell as it is seen: a blank (space or no-break space) shows only its background."""
        if self.ch in BLANKS:
            return " ", self.bg << 4
        return self.ch, self.attr

    def looks(self, attr):
        """Whether the cell looks drawn in `attr`: for a blank, its background."""
        return self.bg == attr >> 4 if self.ch in BLANKS else self.attr == attr

    def __repr__(self):
        return f"{self.ch!r}/{self.attr:02X}"


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Screen:
    """The cells of a pane, parsed from `capture-pane -p -e`."""

    def __init__(self, captured, width, height):
        self.rows = []
        fg = bg = None
        bold = reverse = False
        for line in captured.split("\n")[:height]:
            row = []
            i = 0
            while i < len(line):
                m = SGR.match(line, i)
                if m:
                    fg, bg, bold, reverse = self._sgr(m.group(1), fg, bg, bold, reverse)
                    i = m.end()
                    continue
                f = DEFAULT_FG if fg is None else fg
                b = DEFAULT_BG if bg is None else bg
                if bold and f < 8:
                    f += 8
                if reverse:
                    f, b = b, f
                row.append(Cell(line[i], f, b))
                i += 1
            row += [Cell(" ", DEFAULT_FG, DEFAULT_BG) for _ in range(width - len(row))]
            self.rows.append(row[:width])
        while len(self.rows) < height:
            self.rows.append([Cell(" ", DEFAULT_FG, DEFAULT_BG) for _ in range(width)])

    @staticmethod
    def _sgr(params, fg, bg, bold, reverse):
        p = [int(x) if x else 0 for x in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(p):
            n = p[i]
            if n == 0:
                fg = bg = None
                bold = reverse = False
            elif n == 1:
                bold = True
            elif n == 22:
                bold = False
            elif n == 7:
                reverse = True
            elif n == 27:
                reverse = False
            elif 30 <= n <= 37:
                fg = ANSI_TO_VGA[n - 30]
            elif 90 <= n <= 97:
                fg = ANSI_TO_VGA[n - 90] + 8
            elif 40 <= n <= 47:
                bg = ANSI_TO_VGA[n - 40]
            elif 100 <= n <= 107:
                bg = ANSI_TO_VGA[n - 100] + 8
            elif n == 39:
                fg = None
            elif n == 49:
                bg = None
            elif n in (38, 48) and i + 1 < len(p):
                if p[i + 1] == 5 and i + 2 < len(p):
                    colour = xterm256_to_vga(p[i + 2])
                    i += 2
                elif p[i + 1] == 2 and i + 4 < len(p):
                    colour = nearest_vga(tuple(p[i + 2:i + 5]))
                    i += 4
                else:
                    colour = None
                if n == 38:
                    fg = colour
                else:
                    bg = colour
            i += 1
        return fg, bg, bold, reverse

    def text(self, row, first=0, last=79):
        return "".join(c.ch for c in self.rows[row][first:last + 1])

    def cell(self, row, col):
        return self.rows[row][col]

    def dump(self):
        return "\n".join(f"{r:2d}|{self.text(r)}|" for r in range(len(self.rows)))


class Pane:
    """`command` with `args` running in a tmux pane of `width` x `height` in a fresh folder of
    `files` (with `env` added to its environment).

    The command runs in `self.folder`; when it ends, its exit status is kept and the pane
    stays, so that what the program left on the screen can still be read.
    """

    def __init__(self, name, command, files, width=80, height=25, dirs=(), args=(), env=None):
        self.width, self.height = width, height
        self.root = tempfile.mkdtemp(prefix=f"zulk-e2e-{name}-")
        self.folder = os.path.join(self.root, "art")
        os.mkdir(self.folder)
        for fname, data in files.items():
            with open(os.path.join(self.folder, fname), "wb") as f:
                f.write(data)
        for d in dirs:
            os.mkdir(os.path.join(self.folder, d))
        self.status_path = os.path.join(self.root, "status")
        self.socket = os.path.join(self.root, "tmux.sock")  # private server, gone with the folder
        config = os.path.join(self.root, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g status off\nset -g default-terminal tmux-256color\n"
                    "set -g escape-time 0\n")
        self.env = dict(os.environ, TERM=os.environ.get("TERM") or "xterm-256color", **(env or {}))
        shell = f"{shlex.join([command, *args])}; echo $? > {shlex.quote(self.status_path)}; exec sleep 600"
        self._tmux("-f", config, "new-session", "-d", "-s", "main", "-x", str(width), "-y",
                   str(height), "-c", self.folder, shell)

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def screen(self):
        out = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "main")
        return Screen(out, self.width, self.height)

    def keys(self, *names):
        self._tmux("send-keys", "-t", "main", *names)

    def display(self, fmt):
        return self._tmux("display-message", "-p", "-t", "main", fmt).strip()

    def exit_status(self):
        try:
            with open(self.status_path) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait(self, what, test, timeout=10.0):
        """Polls the screen until test(screen) holds; returns that screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if test(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the screen:\n{screen.dump()}")
            time.sleep(0.03)

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.exit_status() is None:
            if time.monotonic() > deadline:
                raise AssertionError(f"the program did not end; the screen:\n{self.screen().dump()}")
            time.sleep(0.03)
        return self.exit_status()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)
