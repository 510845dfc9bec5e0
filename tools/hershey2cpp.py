#!/usr/bin/env python3
"""Builds the graphics library's stroked sans-serif font as C++ data.

usage: hershey2cpp.py OUT.cpp LATIN.jhf GREEK.jhf

LATIN.jhf gives the printable ASCII characters (the Hershey simplex sans-serif), GREEK.jhf
the Greek letters of code page 437 (the Hershey simplex Greek, which holds the Greek alphabet
in the places of the Latin one). The other characters of code page 437 that a
title line may use are made here: accented letters from their base letters and accent strokes,
fractions and small letters from scaled glyphs, and the arrows, math signs, box-drawing lines,
blocks and shades from strokes drawn on the character cell.

Coordinates are Hershey units: x from the glyph's centre, y downwards with the capitals from
-12 to the baseline at 9. The output shifts them so that x runs from 0 at the glyph's left and
y from 0 at the top of the tallest characters.
"""

import sys

CAP_TOP, BASELINE, X_HEIGHT = -12, 9, -5
CELL_TOP, CELL_BOTTOM = -16, 16  # the box-drawing cell: brackets' top to descenders' bottom
BOX_WIDTH = 20
PEN_UP = -128


class Glyph:
    def __init__(self, left, right, strokes):
        self.left, self.right = left, right
        self.strokes = [list(s) for s in strokes if s]

    def moved(self, dx=0, dy=0):
        return Glyph(self.left + dx, self.right + dx,
                     [[(x + dx, y + dy) for x, y in s] for s in self.strokes])

    def scaled(self, f, cy):
        """Scaled by f about the line y = cy and the centre x = 0."""
        def p(x, y):
            return (round(x * f), round(cy + (y - cy) * f))
        return Glyph(round(self.left * f), round(self.right * f),
                     [[p(x, y) for x, y in s] for s in self.strokes])

    def turned(self):
        """Turned half a turn about the middle of the capitals (for inverted ! and ?)."""
        c = CAP_TOP + BASELINE
        return Glyph(-self.right, -self.left, [[(-x, c - y) for x, y in s] for s in self.strokes])

    def plus(self, *others):
        g = Glyph(self.left, self.right, self.strokes)
        for o in others:
            g.strokes += [list(s) for s in o.strokes]
            g.left, g.right = min(g.left, o.left), max(g.right, o.right)
        return g


def strokes_only(*strokes):
    return Glyph(0, 0, strokes)


def parse_jhf(path):
    """The glyphs of a .jhf file in order (a record may run over several lines)."""
    glyphs, record = [], ''
    with open(path, encoding='latin-1') as f:
        for line in f:
            line = line.rstrip('\r\n')
            if not line:
                continue
            record += line
            n = int(record[5:8])
            if len(record) - 8 < 2 * n:
                continue
            data = record[8:8 + 2 * n]
            strokes = [[]]
            for i in range(2, len(data), 2):
                pair = data[i:i + 2]
                if pair == ' R':
                    strokes.append([])
                else:
                    strokes[-1].append((ord(pair[0]) - ord('R'), ord(pair[1]) - ord('R')))
            glyphs.append(Glyph(ord(data[0]) - ord('R'), ord(data[1]) - ord('R'), strokes))
            record = ''
    return glyphs


def dot(cx, cy):
    return [(cx, cy - 1), (cx - 1, cy), (cx, cy + 1), (cx + 1, cy), (cx, cy - 1)]


# Accents drawn above lowercase letters; over capitals they are raised.
ACCENTS = {
    'acute': [[(-1, -7), (2, -10)]],
    'grave': [[(-2, -10), (1, -7)]],
    'circumflex': [[(-3, -7), (0, -10), (3, -7)]],
    'diaeresis': [dot(-3, -8), dot(3, -8)],
    'ring': [[(-1, -11), (1, -11), (2, -10), (2, -8), (1, -7), (-1, -7), (-2, -8), (-2, -10),
              (-1, -11)]],
    'tilde': [[(-4, -7), (-3, -8), (-1, -8), (1, -7), (3, -7), (4, -8)]],
    'cedilla': [[(0, 9), (0, 11), (2, 12), (1, 14), (-1, 14)]],
}
CAPITAL_RAISE = -6

COMPOSED = {
    0x80: ('C', 'cedilla'), 0x81: ('u', 'diaeresis'), 0x82: ('e', 'acute'),
    0x83: ('a', 'circumflex'), 0x84: ('a', 'diaeresis'), 0x85: ('a', 'grave'),
    0x86: ('a', 'ring'), 0x87: ('c', 'cedilla'), 0x88: ('e', 'circumflex'),
    0x89: ('e', 'diaeresis'), 0x8A: ('e', 'grave'), 0x8B: ('i', 'diaeresis'),
    0x8C: ('i', 'circumflex'), 0x8D: ('i', 'grave'), 0x8E: ('A', 'diaeresis'),
    0x8F: ('A', 'ring'), 0x90: ('E', 'acute'), 0x93: ('o', 'circumflex'),
    0x94: ('o', 'diaeresis'), 0x95: ('o', 'grave'), 0x96: ('u', 'circumflex'),
    0x97: ('u', 'grave'), 0x98: ('y', 'diaeresis'), 0x99: ('O', 'diaeresis'),
    0x9A: ('U', 'diaeresis'), 0xA0: ('a', 'acute'), 0xA1: ('i', 'acute'),
    0xA2: ('o', 'acute'), 0xA3: ('u', 'acute'), 0xA4: ('n', 'tilde'), 0xA5: ('N', 'tilde'),
}

# Code page 437's Greek letters by their places in the alphabet: the Greek font holds the
# capitals from alpha to omega at A to X and the small letters at a to x.
GREEK_ALPHABET = 'abgdezhqiklmnxoprstufcyw'  # alpha, beta, gamma, ... omega
GREEK = {0xE0: 'a', 0xE1: 'b', 0xE2: 'G', 0xE3: 'p', 0xE4: 'S', 0xE5: 's', 0xE6: 'm',
         0xE7: 't', 0xE8: 'F', 0xE9: 'Q', 0xEA: 'W', 0xEB: 'd', 0xED: 'f', 0xEE: 'e'}


# Box drawing: the arms (up, down, left, right) of each character, 0 none, 1 single, 2 double.
BOX = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def box_glyph(up, down, left, right):
    h = BOX_WIDTH // 2
    mid = (CAP_TOP + BASELINE) // 2
    strokes = []

    def arm(kind, a, b, horizontal):
        offsets = [0] if kind == 1 else [-2, 2]
        for o in offsets:
            if horizontal:
                strokes.append([(a, mid + o), (b, mid + o)])
            else:
                strokes.append([(o, a), (o, b)])

    if up:
        arm(up, CELL_TOP, mid, False)
    if down:
        arm(down, mid, CELL_BOTTOM, False)
    if left:
        arm(left, -h, 0, True)
    if right:
        arm(right, 0, h, True)
    return Glyph(-h, h, strokes)


def block_glyph(x0, y0, x1, y1, half_width=BOX_WIDTH // 2):
    """A solid block, as horizontal strokes one unit apart."""
    return Glyph(-half_width, half_width, [[(x0, y), (x1, y)] for y in range(y0, y1 + 1)])


def shade_glyph(spacing):
    """A shade: rising diagonals `spacing` units apart, clipped to the cell."""
    h = BOX_WIDTH // 2
    strokes = []
    for c in range(CELL_TOP - h, CELL_BOTTOM + h + 1, spacing):
        # the line x + y = c within -h <= x <= h, CELL_TOP <= y <= CELL_BOTTOM
        xa, xb = max(-h, c - CELL_BOTTOM), min(h, c - CELL_TOP)
        if xa < xb:
            strokes.append([(xa, c - xa), (xb, c - xb)])
    return Glyph(-h, h, strokes)


def build(latin_path, greek_path):
    latin = parse_jhf(latin_path)
    greek = parse_jhf(greek_path)
    if len(latin) < 95 or len(greek) < 95:
        sys.exit('hershey2cpp: a font file holds fewer than the 95 printable characters')

    def L(ch):
        return latin[ord(ch) - 32]

    def small(ch, raise_to):
        """A glyph at about 60 %, its baseline moved to `raise_to`."""
        return L(ch).scaled(0.6, BASELINE).moved(dy=raise_to - BASELINE)

    def side_by_side(a, b, overlap=0):
        return a.plus(b.moved(dx=a.right - b.left - overlap))

    font = {}
    for code in range(32, 127):
        font[code] = latin[code - 32]

    for code, (base, accent) in COMPOSED.items():
        g = L(base)
        if base == 'i':  # the accent takes the place of the dot
            g = Glyph(g.left, g.right, [s for s in g.strokes if max(y for _, y in s) > X_HEIGHT])
        lift = CAPITAL_RAISE if base.isupper() and accent != 'cedilla' else 0
        font[code] = g.plus(Glyph(0, 0, ACCENTS[accent]).moved(dy=lift))

    for code, ch in GREEK.items():
        place = GREEK_ALPHABET.index(ch.lower())
        font[code] = greek[place + (ord('A') if ch.isupper() else ord('a')) - 32]

    font[0x91] = side_by_side(L('a'), L('e'), 4)
    font[0x92] = side_by_side(L('A'), L('E'), 6)
    font[0x9B] = L('c').plus(strokes_only([(1, -8), (1, 12)]))
    font[0x9C] = Glyph(-8, 8, [[(4, -10), (2, -12), (-1, -12), (-3, -10), (-3, 6), (-5, 9),
                                (6, 9)], [(-7, -1), (3, -1)]])
    font[0x9D] = Glyph(-8, 8, [[(-7, -12), (0, -2), (7, -12)], [(0, -2), (0, 9)],
                               [(-5, 0), (5, 0)], [(-5, 4), (5, 4)]])
    font[0x9E] = side_by_side(L('P'), L('t'), 2)
    font[0x9F] = Glyph(-7, 7, [[(5, -12), (3, -12), (1, -11), (0, -8), (-1, 12), (-2, 15),
                                (-4, 16), (-6, 16)], [(-4, -5), (4, -5)]])
    font[0xA6] = small('a', -1).plus(strokes_only([(-4, 2), (4, 2)]))
    font[0xA7] = small('o', -1).plus(strokes_only([(-4, 2), (4, 2)]))
    font[0xA8] = L('?').turned().moved(dy=4)
    font[0xA9] = Glyph(-8, 8, [[(-6, 4), (-6, 0), (6, 0)]])
    font[0xAA] = Glyph(-8, 8, [[(-6, 0), (6, 0), (6, 4)]])
    for code, denominator in ((0xAB, '2'), (0xAC, '4')):
        font[code] = Glyph(-11, 11, small('1', -3).moved(dx=-5).strokes +
                           [[(6, -12), (-6, 9)]] + small(denominator, 9).moved(dx=5).strokes)
    font[0xAD] = L('!').turned().moved(dy=4)
    lt, gt = small('<', 7), small('>', 7)
    font[0xAE] = side_by_side(lt, lt, 6)
    font[0xAF] = side_by_side(gt, gt, 6)

    for code, spacing in ((0xB0, 6), (0xB1, 4), (0xB2, 2)):
        font[code] = shade_glyph(spacing)
    for code, arms in BOX.items():
        font[code] = box_glyph(*arms)
    h = BOX_WIDTH // 2
    mid = (CELL_TOP + CELL_BOTTOM) // 2
    font[0xDB] = block_glyph(-h, CELL_TOP, h, CELL_BOTTOM)
    font[0xDC] = block_glyph(-h, mid, h, CELL_BOTTOM)
    font[0xDD] = block_glyph(-h, CELL_TOP, 0, CELL_BOTTOM)
    font[0xDE] = block_glyph(0, CELL_TOP, h, CELL_BOTTOM)
    font[0xDF] = block_glyph(-h, CELL_TOP, h, mid)

    font[0xEC] = Glyph(-11, 11, [[(0, 2), (-2, 0), (-5, -1), (-8, 0), (-9, 2), (-8, 4), (-5, 5),
                                  (-2, 4), (2, 0), (5, -1), (8, 0), (9, 2), (8, 4), (5, 5),
                                  (2, 4), (0, 2)]])
    font[0xEF] = Glyph(-7, 7, [[(-5, 9), (-5, 0), (-4, -3), (-2, -5), (2, -5), (4, -3), (5, 0),
                                (5, 9)]])
    font[0xF0] = Glyph(-9, 9, [[(-7, -3), (7, -3)], [(-7, 2), (7, 2)], [(-7, 7), (7, 7)]])
    font[0xF1] = Glyph(-9, 9, [[(0, -6), (0, 4)], [(-7, -1), (7, -1)], [(-7, 9), (7, 9)]])
    font[0xF2] = L('>').moved(dy=-2).plus(strokes_only([(-7, 9), (7, 9)]))
    font[0xF3] = L('<').moved(dy=-2).plus(strokes_only([(-7, 9), (7, 9)]))
    font[0xF4] = Glyph(-5, 5, [[(5, -14), (3, -16), (1, -15), (0, -13), (0, 16)]])
    font[0xF5] = Glyph(-5, 5, [[(0, -16), (0, 13), (-1, 15), (-3, 16), (-5, 14)]])
    font[0xF6] = Glyph(-9, 9, [[(-7, 0), (7, 0)], dot(0, -5), dot(0, 5)])
    font[0xF7] = Glyph(-10, 10, [[(-7, -2), (-5, -4), (-2, -4), (2, -1), (5, -1), (7, -3)],
                                 [(-7, 4), (-5, 2), (-2, 2), (2, 5), (5, 5), (7, 3)]])
    font[0xF8] = Glyph(-5, 5, [[(-1, -12), (1, -12), (3, -10), (3, -8), (1, -6), (-1, -6),
                                (-3, -8), (-3, -10), (-1, -12)]])
    font[0xF9] = Glyph(-4, 4, [[(-1, -1), (1, -1), (1, 1), (-1, 1), (-1, -1)], dot(0, 0)])
    font[0xFA] = Glyph(-4, 4, [dot(0, 0)])
    font[0xFB] = Glyph(-10, 10, [[(-8, 0), (-5, -1), (-1, 9), (5, -16), (9, -16)]])
    font[0xFC] = small('n', -4)
    font[0xFD] = small('2', -4)
    font[0xFE] = block_glyph(-6, -7, 6, 5, 8)

    font[0x7F] = Glyph(-9, 9, [[(-7, 9), (-7, -2), (0, -9), (7, -2), (7, 9), (-7, 9)]])
    arrows = {
        0x18: [[(0, -12), (0, 9)], [(-5, -7), (0, -12), (5, -7)]],
        0x19: [[(0, -12), (0, 9)], [(-5, 4), (0, 9), (5, 4)]],
        0x1A: [[(-9, -1), (9, -1)], [(4, -6), (9, -1), (4, 4)]],
        0x1B: [[(-9, -1), (9, -1)], [(-4, -6), (-9, -1), (-4, 4)]],
        0x1D: [[(-9, -1), (9, -1)], [(-4, -6), (-9, -1), (-4, 4)], [(4, -6), (9, -1), (4, 4)]],
        0x12: [[(0, -12), (0, 9)], [(-5, -7), (0, -12), (5, -7)], [(-5, 4), (0, 9), (5, 4)]],
        0x17: [[(0, -12), (0, 6)], [(-5, -7), (0, -12), (5, -7)], [(-5, 1), (0, 6), (5, 1)],
               [(-6, 9), (6, 9)]],
        0x1C: [[(-7, -5), (-7, 5), (7, 5)]],
        0x10: [[(-6, -8), (-6, 6), (7, -1), (-6, -8)]] +
              [[(-6, y), (7 - (abs(y + 1) * 13) // 7, y)] for y in range(-7, 6)],
        0x11: [[(6, -8), (6, 6), (-7, -1), (6, -8)]] +
              [[(6, y), (-7 + (abs(y + 1) * 13) // 7, y)] for y in range(-7, 6)],
        0x1E: [[(-7, 7), (7, 7), (0, -7), (-7, 7)]] +
              [[(-(y + 7) // 2, y), ((y + 7) // 2, y)] for y in range(-6, 7)],
        0x1F: [[(-7, -7), (7, -7), (0, 7), (-7, -7)]] +
              [[(-(7 - y) // 2, y), ((7 - y) // 2, y)] for y in range(-6, 7)],
        0x04: [[(0, -9), (-7, -1), (0, 7), (7, -1), (0, -9)]] +
              [[(-(7 - abs(y + 1)), y), (7 - abs(y + 1), y)] for y in range(-8, 7)],
        0x07: [[(-2, -3), (2, -3), (3, -2), (3, 0), (2, 1), (-2, 1), (-3, 0), (-3, -2), (-2, -3)],
               [(-2, -2), (2, -2)], [(-2, -1), (2, -1)], [(-2, 0), (2, 0)]],
        0x09: [[(-2, -5), (2, -5), (5, -2), (5, 0), (2, 3), (-2, 3), (-5, 0), (-5, -2),
                (-2, -5)]],
        0x13: L('!').moved(dx=-3).strokes + L('!').moved(dx=3).strokes,
        0x16: [[(-7, y), (7, y)] for y in range(2, 7)],
    }
    for code, strokes in arrows.items():
        font[code] = Glyph(-10, 10, strokes)
    return font


def emit(font, out_path):
    glyph_rows, points = [], []
    # The shift that puts the tallest ASCII characters' top at y = 0.
    top = min(y for c in range(32, 127) for s in font[c].strokes for _, y in s)
    bottom = max(y for c in range(32, 127) for s in font[c].strokes for _, y in s)
    for code in range(256):
        g = font.get(code)
        if g is None:
            glyph_rows.append('{0, 0, 0}')
            continue
        first = len(points) // 2
        for i, s in enumerate(g.strokes):
            if i > 0:
                points += [PEN_UP, 0]
            for x, y in s:
                points += [x - g.left, y - top]
        count = len(points) // 2 - first
        width = g.right - g.left
        if not all(-127 <= v <= 127 for v in points[2 * first:] if v != PEN_UP) or width > 127:
            sys.exit('hershey2cpp: glyph %02X does not fit in bytes' % code)
        glyph_rows.append('{%d, %d, %d}' % (width, first, count))

    lines = ['// Generated by tools/hershey2cpp.py from the Hershey simplex fonts; do not edit.',
             '#include "rtl/graphics/graphics_lib.h"', '', 'namespace rtl {', '', 'namespace {', '',
             'constexpr std::int8_t points[] = {']
    for i in range(0, len(points), 16):
        lines.append('    ' + ', '.join(str(v) for v in points[i:i + 16]) + ',')
    lines += ['};', '', 'constexpr StrokeGlyph glyphs[256] = {']
    for i in range(0, 256, 4):
        lines.append('    ' + ', '.join(glyph_rows[i:i + 4]) + ',')
    lines += ['};', '', '}  // namespace', '',
              'const StrokeFont sansserif_font = {sans_serif_font, %d, %d, glyphs, points};'
              % (BASELINE - top, bottom - BASELINE), '', '}  // namespace rtl', '']
    with open(out_path, 'w') as f:
        f.write('\n'.join(lines))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    emit(build(sys.argv[2], sys.argv[3]), sys.argv[1])


if __name__ == '__main__':
    main()
