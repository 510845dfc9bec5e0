#!/usr/bin/env python3
"""Compiles screen images written as reviewable text into C++ byte arrays.

A screen file holds a block of text-mode cells, two bytes a cell (character, then attribute):

    # comment lines start with '#'
    size 80x25
    legend
      a 07        one character per attribute byte used in the grid below
      . 00
    chars
    |80 glyphs of row 0|
    ...
    attrs
    |80 legend characters of row 0|
    ...

Characters are the code-page-437 glyphs in Unicode (U+2400 '␀' stands for byte 00h, U+00A0
for FFh). Every row sits between two '|' so that trailing blanks stay visible.

Usage: screen2cpp.py OUT.cpp NAMESPACE NAME=FILE[:mutable] ...
"""

import sys

CP437 = (
    "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"
)
assert len(CP437) == 256
BYTE_OF = {c: i for i, c in enumerate(CP437)}
BYTE_OF["␀"] = 0


def fail(path, line, msg):
    sys.exit(f"{path}:{line}: {msg}")


def grid_row(path, n, text, width):
    if len(text) < 2 or text[0] != "|" or text[-1] != "|":
        fail(path, n, "a row must stand between two '|'")
    row = text[1:-1]
    if len(row) != width:
        fail(path, n, f"row has {len(row)} cells, not {width}")
    return row


def compile_screen(path):
    width = height = None
    legend = {}
    chars, attrs = [], []
    section = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for n, raw in enumerate(lines, 1):
        line = raw.rstrip("\n")
        if section in ("chars", "attrs") and line.startswith("|"):
            grid = chars if section == "chars" else attrs
            grid.append(grid_row(path, n, line, width))
            continue
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if stripped.startswith("size "):
            w, h = stripped[5:].split("x")
            width, height = int(w), int(h)
        elif stripped in ("legend", "chars", "attrs"):
            if width is None:
                fail(path, n, "'size' must come first")
            section = stripped
        elif section == "legend":
            key, value = stripped.split()
            if len(key) != 1:
                fail(path, n, "a legend key is one character")
            legend[key] = int(value, 16)
        else:
            fail(path, n, f"unexpected line: {stripped!r}")
    if len(chars) != height or len(attrs) != height:
        sys.exit(f"{path}: needs {height} rows of chars and of attrs, has {len(chars)} and {len(attrs)}")
    out = bytearray()
    for r in range(height):
        for c in range(width):
            ch, key = chars[r][c], attrs[r][c]
            if ch not in BYTE_OF:
                sys.exit(f"{path}: row {r} column {c}: {ch!r} is no code-page-437 glyph")
            if key not in legend:
                sys.exit(f"{path}: row {r} column {c}: {key!r} is not in the legend")
            out += bytes([BYTE_OF[ch], legend[key]])
    return out


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out_path, namespace = argv[1], argv[2]
    parts = [
        "// Generated from the screen files in assets/; edit those, not this.",
        "#include <cstdint>",
        f"namespace {namespace} {{",
    ]
    for entry in argv[3:]:
        name, _, rest = entry.partition("=")
        path, _, flag = rest.partition(":")
        data = compile_screen(path)
        qualifier = "" if flag == "mutable" else "extern const "
        body = ",".join(str(b) for b in data)
        parts.append(f"{qualifier}std::uint8_t {name}[{len(data)}] = {{{body}}};")
    parts.append(f"}}  // namespace {namespace}")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main(sys.argv)
