#!/usr/bin/env python3
"""Makes the bundled gallery, samples/*.ANS: ANSI art drawn by program, the same on every run.

    tools/mkgallery.py samples

Each picture is drawn on a canvas of cells or of half-cell pixels and written as code-page-437
text with the control sequences that the viewer reads: colours (ESC[...m with bold and
blink), cursor movement (ESC[nA/B/C/D, ESC[r;cH, ESC[s, ESC[u) and erasing (ESC[2J, ESC[K).
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen2cpp import CP437  # noqa: E402

BYTE_OF = {c: i for i, c in enumerate(CP437)}
ESC = b"\x1b"
# PC colour number -> ANSI colour number (the renderer maps the other way).
ANSI_OF = [0, 4, 2, 6, 1, 5, 3, 7]
WIDTH = 80


def cp437(text):
    return bytes(BYTE_OF[c] for c in text)


class Ansi:
    """A byte stream of text and control sequences that tracks the renderer's attribute."""

    def __init__(self):
        self.out = bytearray()
        self.fg, self.bg, self.blink = 7, 0, False

    def raw(self, data):
        self.out += data if isinstance(data, bytes) else cp437(data)

    def csi(self, text):
        self.out += ESC + b"[" + text.encode("ascii")

    def color(self, fg, bg=0, blink=False):
        if (fg, bg, blink) == (self.fg, self.bg, self.blink):
            return
        params = []
        if (self.fg >= 8 and fg < 8) or (self.blink and not blink):
            params.append("0")
            self.fg, self.bg, self.blink = 7, 0, False
        if fg >= 8 and self.fg < 8:
            params.append("1")
        if blink and not self.blink:
            params.append("5")
        if fg & 7 != self.fg & 7:
            params.append(str(30 + ANSI_OF[fg & 7]))
        if bg != self.bg:
            params.append(str(40 + ANSI_OF[bg]))
        self.csi(";".join(params) + "m")
        self.fg, self.bg, self.blink = fg, bg, blink

    def text(self, text, fg=None, bg=0, blink=False):
        if fg is not None:
            self.color(fg, bg, blink)
        self.raw(text)

    def reset(self):
        self.csi("0m")
        self.fg, self.bg, self.blink = 7, 0, False

    def newline(self):
        self.raw(b"\r\n")

    def goto(self, row, col):
        self.csi(f"{row + 1};{col + 1}H")


class Cells:
    """A grid of cells (character, foreground 0-15, background 0-7, blink)."""

    def __init__(self, rows):
        self.rows = rows
        self.c = [[(" ", 7, 0, False) for _ in range(WIDTH)] for _ in range(rows)]

    def put(self, x, y, ch, fg, bg=None, blink=False):
        if 0 <= x < WIDTH and 0 <= y < self.rows:
            if bg is None:
                under = self.c[y][x]
                bg = under[1] & 7 if under[0] == "█" else under[2]
            self.c[y][x] = (ch, fg, bg, blink)

    def text(self, x, y, s, fg, bg=None):
        for i, ch in enumerate(s):
            self.put(x + i, y, ch, fg, bg)

    def encode(self, full_rows):
        """Full rows fill all 80 columns and run on by the wrap; other rows end in CR LF.
        The very last cell of full rows stays unwritten: its wrap would scroll the screen."""
        a = Ansi()
        for n, row in enumerate(self.c):
            if full_rows:
                for ch, fg, bg, blink in row[: WIDTH - 1] if n == self.rows - 1 else row:
                    a.text(ch, fg, bg, blink)
                continue
            end = WIDTH
            while end > 0 and row[end - 1][0] == " " and row[end - 1][2] == 0:
                end -= 1
            for ch, fg, bg, blink in row[:end]:
                if ch == " " and bg == a.bg and not blink:
                    a.raw(" ")
                else:
                    a.text(ch, fg, bg, blink)
            if a.bg != 0 or a.blink:
                a.reset()
            a.newline()
        a.reset()
        return bytes(a.out)


class Pixels:
    """Square pixels, two a cell (the upper and lower halves), drawn with half blocks."""

    def __init__(self, rows):
        self.h = rows * 2
        self.p = [[0] * WIDTH for _ in range(self.h)]

    def set(self, x, y, color):
        if 0 <= x < WIDTH and 0 <= y < self.h:
            self.p[y][x] = color

    def cells(self):
        cells = Cells(self.h // 2)
        for y in range(0, self.h, 2):
            for x in range(WIDTH):
                top, bottom = self.p[y][x], self.p[y + 1][x]
                if top == bottom:
                    cells.c[y // 2][x] = (" ", 7, top, False) if top < 8 else ("█", top, 0, False)
                elif bottom < 8:
                    cells.c[y // 2][x] = ("▀", top, bottom, False)
                elif top < 8:
                    cells.c[y // 2][x] = ("▄", bottom, top, False)
                else:
                    cells.c[y // 2][x] = ("▀", top, bottom - 8, False)
        return cells


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(ramp, value, x, y):
    """The colour of a pixel at `value` (0..1) along `ramp`, ordered-dithered."""
    pos = max(0.0, min(0.9999, value)) * (len(ramp) - 1)
    i = int(pos)
    frac = pos - i
    return ramp[i + 1] if frac * 16 > BAYER4[y % 4][x % 4] + 0.5 else ramp[i]


# --- the pictures -------------------------------------------------------------------------


def sunset():
    """80 x 25, every row exactly 80 columns wide: no line ends, the wrap does it."""
    cells = Cells(25)
    rnd = random.Random(1994)
    horizon = 16
    # the sky in shading blocks, (character, foreground, background) a band
    bands = [(" ", 7, 0), ("░", 1, 0), ("▒", 1, 0), ("▓", 1, 0), (" ", 7, 1), ("░", 5, 1),
             ("▒", 5, 1), ("▓", 5, 1), ("░", 13, 5), ("▒", 13, 5), ("▓", 13, 5), ("▒", 12, 5),
             ("▓", 12, 4), ("▒", 14, 4), ("▓", 14, 4), ("█", 14, 0)]
    for y in range(horizon):
        for x in range(WIDTH):
            v = y + 0.7 * math.sin(x / 6.0 + y * 1.7) * (y > 3)
            cells.c[y][x] = bands[max(0, min(len(bands) - 1, round(v)))] + (False,)
    for _ in range(24):
        cells.put(rnd.randrange(WIDTH), 0, rnd.choice("·∙*"), rnd.choice([7, 15, 8]))
    # the sun, in half-cell pixels, cut by widening stripes below its middle
    cx, cy, r = 40, 19, 14
    for y in range(horizon):
        for x in range(cx - r - 1, cx + r + 2):
            halves = []
            for py in (2 * y, 2 * y + 1):
                inside = (x - cx) ** 2 + (py - cy) ** 2 <= r * r
                gap = py > cy - 2 and (py - cy + 2) % 4 < 1 + (py - cy + 2) // 6
                halves.append(inside and not gap)
            colour = 14 if y < 6 else 12 if y < 12 else 13
            bg = cells.c[y][x][2]
            if all(halves):
                cells.c[y][x] = ("█", colour, 0, False)
            elif halves[0]:
                cells.c[y][x] = ("▀", colour, bg, False)
            elif halves[1]:
                cells.c[y][x] = ("▄", colour, bg, False)
    # hills on the horizon, the far ones blue, the near ones black
    for x in range(WIDTH):
        far = 2 * horizon - 5 - int(2.5 * math.sin(x / 7.0) + 1.5 * math.sin(x / 3.1 + 1))
        near = 2 * horizon - 2 - int(3 * abs(math.sin(x / 11.0 + 2)))
        for py in range(far, 2 * horizon):
            y = py // 2
            colour = 0 if py >= near else 1
            ch, fg, bg, _ = cells.c[y][x]
            if py % 2 == 0:
                lower = 0 if py + 1 >= near else 1
                cells.c[y][x] = (" ", 7, colour, False) if colour == lower else ("▀", colour, lower, False)
            elif ch not in "▀ " or py - 1 < far:
                cells.c[y][x] = ("▄", colour, bg, False)
    # the floor: rays from the sun's foot, then lines across, closer towards the horizon
    floor = Pixels(25 - horizon)
    for end in range(-200, 281, 20):
        for i in range(400):
            t = i / 399
            if t * (floor.h - 1) >= 1.5:
                floor.set(round(40 + (end - 40) * t), int(t * (floor.h - 1) + 0.5), 5)
    for py in (0, 2, 5, 9, 14):
        for x in range(WIDTH):
            floor.set(x, py, 13)
    for y, row in enumerate(floor.cells().c):
        cells.c[horizon + y] = row
    cells.text(2, 23, " zulk ", 15, 0)
    cells.text(66, 23, " sunset.ans ", 13, 0)
    return cells.encode(full_rows=True)


def abyss():
    """A dive from the sky to the sea floor, 120 rows: taller than any screen."""
    rows = 120
    px = Pixels(rows)
    rnd = random.Random(42)
    surface = 16
    for y in range(surface):
        for x in range(WIDTH):
            px.set(x, y, dither([9, 11, 15], y / surface, x, y))
    water = [11, 3, 3, 9, 1, 1, 0, 0]
    floor_at = [px.h - 14 + int(4 * math.sin(x / 9.0) + 2 * math.sin(x / 4.3)) for x in range(WIDTH)]
    for y in range(surface, px.h):
        for x in range(WIDTH):
            depth = (y - surface) / (px.h - surface)
            ray = 0.06 * math.sin((x + y * 0.6) / 5.0) * max(0.0, 1 - depth * 3)
            px.set(x, y, dither(water, depth + ray, x, y))
    for x in range(WIDTH):
        wave = surface + int(1.5 * math.sin(x / 3.0) + math.sin(x / 7.0))
        for y in range(wave - 1, wave + 1):
            px.set(x, y, 15)
    for x in range(WIDTH):
        for y in range(floor_at[x], px.h):
            px.set(x, y, dither([6, 6, 8, 0], (y - floor_at[x]) / 14, x, y))
    # kelp: green stalks swaying up from the floor
    for base in (4, 9, 17, 30, 52, 61, 70, 76):
        height = rnd.randrange(20, 44)
        for k in range(height):
            x = base + int(2 * math.sin(k / 5.0 + base))
            px.set(x, floor_at[base] - k, 10 if k % 3 else 2)
            px.set(x + 1, floor_at[base] - k, 2)
    cells = px.cells()

    def fish(x, y, right, fg):
        shape = "><((('>" if right else "<')))><"
        cells.text(x, y, shape, fg)

    for x, y, right, fg in [(12, 14, True, 14), (55, 19, False, 14), (30, 27, True, 12),
                            (62, 33, False, 15), (8, 41, True, 11), (44, 48, False, 13),
                            (24, 61, True, 6), (58, 70, False, 12), (14, 83, True, 7),
                            (48, 92, False, 8)]:
        fish(x, y, right, fg)
    for _ in range(70):
        x, y = rnd.randrange(WIDTH), rnd.randrange(surface // 2 + 1, rows - 8)
        cells.put(x, y, rnd.choice("°o∙·"), 15 if y < 40 else 7)
    # a treasure chest on the sand, and depth marks down the right edge
    chest = ["▄▄▄▄▄▄", "█▓▒▒▓█", "██$$██"]
    for i, line in enumerate(chest):
        cells.text(37, rows - 5 + i, line, 6 if i else 14)
    cells.put(39, rows - 3, "$", 14)
    cells.put(40, rows - 3, "$", 14)
    for k, y in enumerate(range(20, rows - 6, 20)):
        cells.text(71, y, f"─ {(k + 1) * 50:>3} m", 7 if y < 60 else 8)
    cells.text(2, 1, " a dive with zulk ", 15, 1)
    cells.text(2, rows - 1, " abyss.ans ", 15)
    return cells.encode(full_rows=True)


def colours():
    """The 16 colours on the 8 backgrounds, then bold and blink."""
    names = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey"]
    a = Ansi()
    a.text("  ▄▄▄ ", 9)
    a.text("the sixteen colours on the eight backgrounds", 15)
    a.text(" ▄▄▄", 9)
    a.newline()
    a.newline()
    a.text("           ", 8)
    for fg in range(16):
        a.text(f"{fg:>3} ", 7 if fg < 8 else 15)
    a.newline()
    for bg in range(8):
        a.text(f" {names[bg]:>8} ", 7)
        for fg in range(16):
            a.text(" Aa ", fg, bg)
        a.reset()
        a.newline()
    a.newline()
    a.text(" shade  ", 7)
    for fg in range(1, 16):
        a.text("░▒▓█", fg)
    a.newline()
    a.newline()
    a.text(" plain  ", 7)
    a.csi("0;31m")
    a.raw("red ")
    a.csi("1m")
    a.raw("bold red ")
    a.csi("0;5;31m")
    a.raw("blinking red")
    a.csi("1m")
    a.raw(" blinking bold red")
    a.csi("0;5;1;33;44m")
    a.raw(" blink bold yellow on blue ")
    a.reset()
    a.newline()
    a.newline()
    a.text(" blink  ", 7)
    for bg in range(8):
        a.color(15 if bg in (0, 1, 4, 5) else 0, bg, True)
        a.raw(f" {names[bg]} ")
    a.reset()
    a.newline()
    a.newline()
    a.text(" sgr    ", 7)
    a.csi("44m")
    a.raw(" 44 ")
    a.csi("31m")
    a.raw("then 31: red on blue ")
    a.csi("0m")
    a.raw(" ")
    a.csi("1m")
    a.raw("1 ")
    a.csi("0;34m")
    a.raw("then 0;34: blue, bold off ")
    a.csi("7m")
    a.raw(" 7 changes nothing")
    a.reset()
    a.newline()
    a.newline()
    a.text("  colors.ans", 8)
    a.reset()
    a.newline()
    return bytes(a.out)


def charset():
    """All 256 bytes of code page 437 in a 16 x 16 table (LF, CR and ESC steer the cursor)."""
    cells = Cells(22)
    steer = (0x0A, 0x0D, 0x1B)

    def hline(y, left, fill, right):
        cells.text(6, y, left + fill * 67 + right, 9)

    hline(0, "╔", "═", "╗")
    cells.text(9, 0, " code page 437: every byte a glyph ", 15)
    for col in range(16):
        cells.text(11 + col * 4, 1, f"{col:X}", 11)
    hline(2, "╟", "─", "╢")
    for row in range(16):
        cells.text(6, 3 + row, "║", 9)
        cells.text(8, 3 + row, f"{row:X}", 11)
        cells.text(74, 3 + row, "║", 9)
        for col in range(16):
            b = row * 16 + col
            if b in steer:
                cells.put(11 + col * 4, 3 + row, "·", 8)
                continue
            fg = 14 if b < 0x20 or b == 0x7F else 15 if b < 0x80 else 10 if 0xB0 <= b <= 0xDF else 13
            cells.put(11 + col * 4, 3 + row, CP437[b], fg)
    for y in (1,):
        cells.text(6, y, "║", 9)
        cells.text(74, y, "║", 9)
    hline(19, "╚", "═", "╝")
    cells.text(8, 20, "0A, 0D and 1B move the cursor, so they show as", 7)
    cells.put(55, 20, "·", 8)
    cells.text(57, 20, "cp437.ans", 8)
    return cells.encode(full_rows=False)


def boxes():
    """Box drawing: single and double lines, their joins, a dialog and a tree."""
    cells = Cells(24)

    def frame(x, y, w, h, kind, fg, title=None, bg=0):
        h_, v, tl, tr, bl, br = {
            "single": "─│┌┐└┘", "double": "═║╔╗╚╝", "hd": "═│╒╕╘╛", "vd": "─║╓╖╙╜",
        }[kind]
        cells.put(x, y, tl, fg, bg)
        cells.put(x + w - 1, y, tr, fg, bg)
        cells.put(x, y + h - 1, bl, fg, bg)
        cells.put(x + w - 1, y + h - 1, br, fg, bg)
        for i in range(1, w - 1):
            cells.put(x + i, y, h_, fg, bg)
            cells.put(x + i, y + h - 1, h_, fg, bg)
        for j in range(1, h - 1):
            cells.put(x, y + j, v, fg, bg)
            cells.put(x + w - 1, y + j, v, fg, bg)
            for i in range(1, w - 1):
                cells.put(x + i, y + j, " ", fg, bg)
        if title:
            cells.text(x + 2, y, f" {title} ", 15, bg)

    frame(1, 0, 78, 24, "double", 9, "box drawing")
    # the four frame styles
    for i, kind in enumerate(["single", "double", "hd", "vd"]):
        frame(4 + i * 9, 2, 8, 4, kind, [11, 14, 10, 13][i])
        cells.text(5 + i * 9, 6, ["single", "double", "═ and │", "─ and ║"][i], 8)
    # a grid with every join of single lines
    grid = ["┌───┬───┬───┐", "│ 1 │ 2 │ 3 │", "├───┼───┼───┤", "│ 4 │ 5 │ 6 │",
            "└───┴───┴───┘"]
    for j, line in enumerate(grid):
        cells.text(42, 2 + j, line, 11)
    dgrid = ["╔═══╦═══╗", "║ 7 ║ 8 ║", "╠═══╬═══╣", "║ 9 ║ 0 ║", "╚═══╩═══╝"]
    for j, line in enumerate(dgrid):
        cells.text(58, 2 + j, line, 14)
    mixed = ["╒═╤═╕ ╓─╥─╖", "╞═╪═╡ ╟─╫─╢", "╘═╧═╛ ╙─╨─╜"]
    for j, line in enumerate(mixed):
        cells.text(4, 8 + j, line, 10)
    # a dialog with a shadow
    frame(20, 9, 36, 9, "double", 15, "ZULK setup", bg=1)
    cells.text(23, 11, "Install the pack into C:\\ZULK ?", 15, 1)
    frame(26, 13, 8, 3, "single", 0, None, bg=7)
    cells.text(28, 14, " Yes", 0, 7)
    frame(40, 13, 8, 3, "single", 8, None, bg=7)
    cells.text(42, 14, " No", 8, 7)
    for j in range(10, 19):
        cells.put(56, j, "▓", 8, 0)
    for i in range(21, 57):
        cells.put(i, 18, "▓", 8, 0)
    # a directory tree
    tree = ["C:\\ZULK", "├── VIEWER.EXE", "├── APPGEN.EXE", "├── ART", "│   ├── SUNSET.ANS",
            "│   └── ABYSS.ANS", "└── FILE_ID.DIZ"]
    for j, line in enumerate(tree):
        cells.text(59, 9 + j, line[:4], 8)
        cells.text(59 + 4, 9 + j, line[4:], 14 if j == 0 else 7)
        if j == 0:
            cells.text(59, 9, line, 14)
    # shade strips
    for i, ch in enumerate("░▒▓█▓▒░"):
        for j in range(3):
            cells.put(4 + i * 2, 19 + j, ch, 9)
            cells.put(5 + i * 2, 19 + j, ch, 9)
    cells.text(60, 22, " boxes.ans ", 8)
    return cells.encode(full_rows=False)


def cursor():
    """Drawn by moving the cursor: ESC[r;cH for every star, ESC[nC over the gaps of the big
    letters, ESC[A/B/C/D for the spiral, ESC[s/u and ESC[K for the labels."""
    a = Ansi()
    rnd = random.Random(7)
    a.csi("2J")
    for _ in range(60):
        a.goto(rnd.randrange(0, 23), rnd.randrange(0, 80))
        a.text(rnd.choice("·∙*+°"), rnd.choice([7, 8, 15, 11]))
    # the moon, row by row with ESC[H
    moon = ["  ▄███▄", " ██▀   ", "███    ", "███    ", " ██▄   ", "  ▀███▀"]
    for j, line in enumerate(moon):
        start = len(line) - len(line.lstrip(" "))
        a.goto(2 + j, 66 + start)
        a.text(line.strip(" "), 14)
    # big letters: only the lit cells are written, ESC[nC skips the dark ones; the shadow
    # goes first, one cell down and right, and the letters over it
    big = [
        "██████ ██  ██ ██     ██  ██",
        "   ██  ██  ██ ██     ██ ██ ",
        "  ██   ██  ██ ██     ████  ",
        " ██    ██  ██ ██     ██ ██ ",
        "██████ ██████ ██████ ██  ██",
    ]
    wide = [line.replace("█", "██").replace(" ", "  ") for line in big]
    for shadow in (True, False):
        for j, line in enumerate(wide):
            a.goto(8 + j + shadow, 4 + shadow)
            k = 0
            while k < len(line):
                run = len(line[k:]) - len(line[k:].lstrip(" "))
                if run:
                    a.csi(f"{run}C")
                    k += run
                    continue
                a.text("▓" if shadow else "█", 8 if shadow else [15, 11, 11, 3, 1][j])
                k += 1
    # a square spiral: each cell one relative move (ESC[nA/B/C/D) from the one drawn before
    path, x, y = [(69, 15)], 69, 15
    for seg in range(7):
        dx, dy = [(1, 0), (0, 1), (-1, 0), (0, -1)][seg % 4]
        for _ in range((seg // 2 + 1) * (4 if dx else 2)):
            x, y = x + dx, y + dy
            path.append((x, y))
    a.goto(*reversed(path[0]))
    a.text("■", 15)
    for i, ((px_, py_), (nx, ny)) in enumerate(zip(path, path[1:])):
        move_x, move_y = nx - (px_ + 1), ny - py_  # the cursor stands right of the last cell
        if move_x:
            a.csi(f"{abs(move_x)}{'C' if move_x > 0 else 'D'}")
        if move_y:
            a.csi(f"{abs(move_y)}{'B' if move_y > 0 else 'A'}")
        a.text("■", [15, 13, 13, 5][min(3, i // 25)])
    # labels: save the place, write, come back
    a.goto(17, 6)
    a.csi("s")
    a.text("drawn with ESC[r;cH, ESC[nC, ESC[nA/B/C/D, ESC[s/u", 7)
    a.csi("u")
    a.csi("B")
    a.text("and ESC[K to end a line early - this line is cut here", 8)
    a.csi("23D")
    a.csi("K")
    a.goto(23, 63)
    a.text(" cursor.ans ", 8)
    a.reset()
    return bytes(a.out)


def application():
    """An application written by the generator, line for line in its file layout."""
    e = ESC
    box = bytes([0xB3])
    lines = [
        e + b"[0;1;34m" + bytes([0xDA]) + bytes([0xC4]) * 76 + bytes([0xBF]),
        box + b" " + bytes([0xB0]) * 3 + bytes([0xB1]) * 3 + bytes([0xB2]) * 3 + e + b"[21C"
        + e + b"[37mZULK Application" + e + b"[19C" + e + b"[34m" + bytes([0xB2]) * 3
        + bytes([0xB1]) * 3 + bytes([0xB0]) * 3 + b" " + box,
        bytes([0xC0]) + bytes([0xC4]) * 76 + bytes([0xD9]),
        b"\t\t   Application Filename: " + e + b"[37m " + b"NIGHTOWL.ANS",
        b"",
        e + b"[34m  Handle: " + e + b"[37m" + b"Night Owl",
        e + b"[34m  Real Name: " + e + b"[37m" + b"Tomas Varga",
        b"",
        e + b"[34m  Voice #: " + e + b"[37m" + b"(555) 014-2267",
        e + b"[34m  Data  #: " + e + b"[37m" + b"(555) 014-2268" + b" " * 6 + e
        + b"[34mModem Speed: " + e + b"[37m" + b"14400" + b" ",
        b"",
        e + b"[34m  Address: " + e + b"[37m" + b"12 Harbour Lane" + b"  ",
        e + b"[34m" + b" " * 11 + e + b"[37m" + b"Port Ellis" + b"  ",
        b"",
        e + b"[34m  Applying for: " + e + b"[37m" + b"ANSI artist",
        e + b"[34m  Also a member of: " + e + b"[37m" + b"none yet",
        b"",
        e + b"[34m  Comments: " + e + b"[37m" + b"I draw logos and fonts, mostly in 80x50.",
        e + b"[37m" + b" " * 12 + b"Samples are on your board's upload area.",
        b"",
        b"",
        e + b"[30m   " + bytes([0xFA]) + b" " + bytes([0xFA]) * 2 + b" " + bytes([0xC4]) * 3
        + b"   " + e + b"[0;31m" + bytes([0xC4]) * 4 + b"  " + bytes([0xC4]) * 9 + b" " + e
        + b"[1mThe Quelmar Vaults " + e + b"[0;31m" + bytes([0xC4]) * 9 + b"  "
        + bytes([0xC4]) * 4 + b"   " + e + b"[1;30m" + bytes([0xC4]) * 3 + b" "
        + bytes([0xFA]) * 2 + b" " + bytes([0xFA]) + b" " * 37 + e + b"[0m" + b"(555) 014-7700",
    ]
    return b"".join(line + b"\r\n" for line in lines)


PICTURES = {
    "SUNSET.ANS": sunset,
    "ABYSS.ANS": abyss,
    "COLORS.ANS": colours,
    "CP437.ANS": charset,
    "BOXES.ANS": boxes,
    "CURSOR.ANS": cursor,
    "NIGHTOWL.ANS": application,
}


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    os.makedirs(argv[1], exist_ok=True)
    for name, draw in PICTURES.items():
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(draw())


if __name__ == "__main__":
    main(sys.argv)
