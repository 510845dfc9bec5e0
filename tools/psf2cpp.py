#!/usr/bin/env python3
"""Compiles the code-page-437 glyphs of Linux console fonts (PSF 1 or 2) into C++ arrays.

Each array holds the 256 glyphs of one cell height, one byte a pixel row, the leftmost pixel
in the top bit. A glyph is taken from the first font in the list that has it: a font with a
Unicode table is searched by the character's code point; a font without one is read in the
DOS code page named after '@' (its first 32 glyphs and glyph 7Fh are the PC's own symbols,
as in every DOS code page). Bytes 00h and FFh are blank cells. A byte that no font has stops
the build.

Usage: psf2cpp.py OUT.cpp NAMESPACE NAME=HEIGHT:FONT[@CODEPAGE][,FONT...] ...
"""

import gzip
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen2cpp import CP437  # noqa: E402

PSF1_MAGIC = b"\x36\x04"
PSF2_MAGIC = 0x864AB572
BLANK_BYTES = (0x00, 0xFF)


class Font:
    def __init__(self, path, codepage=None):
        data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
        if data[:2] == PSF1_MAGIC:
            self.read_psf1(data)
        elif struct.unpack_from("<I", data)[0] == PSF2_MAGIC:
            self.read_psf2(data)
        else:
            sys.exit(f"{path}: not a PSF font")
        self.path = path
        if codepage:
            self.by_char = {}
            for i in range(min(256, len(self.glyphs))):
                ch = CP437[i] if i < 0x20 or i == 0x7F else bytes([i]).decode(codepage)
                self.by_char.setdefault(ch, i)

    def read_psf1(self, data):
        mode, self.height = data[2], data[3]
        count = 512 if mode & 1 else 256
        self.glyphs = [data[4 + i * self.height : 4 + (i + 1) * self.height] for i in range(count)]
        self.by_char = {}
        if mode & 2:
            pos = 4 + count * self.height
            for i in range(count):
                while True:
                    (u,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        self.by_char.setdefault(chr(u), i)

    def read_psf2(self, data):
        _, _, header, flags, count, size, self.height, width = struct.unpack_from("<8I", data)
        if width != 8:
            sys.exit(f"font is {width} pixels wide, not 8")
        self.glyphs = [data[header + i * size : header + (i + 1) * size] for i in range(count)]
        self.by_char = {}
        if flags & 1:
            pos = header + count * size
            for i in range(count):
                while data[pos] != 0xFF:
                    if data[pos] == 0xFE:
                        pos += 1
                        continue
                    lead = data[pos]
                    n = 1 if lead < 0x80 else 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
                    self.by_char.setdefault(data[pos : pos + n].decode("utf-8"), i)
                    pos += n
                pos += 1


def glyph_table(height, fonts):
    table = []
    for b, ch in enumerate(CP437):
        if b in BLANK_BYTES:
            table.append(bytes(height))
            continue
        for font in fonts:
            if ch in font.by_char:
                table.append(font.glyphs[font.by_char[ch]])
                break
        else:
            sys.exit(f"no font has a glyph for byte {b:02X}h ({ch})")
    return table


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out_path, namespace = argv[1], argv[2]
    parts = [
        "// Generated from Linux console fonts by tools/psf2cpp.py; do not edit.",
        "#include <cstdint>",
        f"namespace {namespace} {{",
    ]
    for entry in argv[3:]:
        name, _, rest = entry.partition("=")
        height, _, paths = rest.partition(":")
        fonts = []
        for item in paths.split(","):
            path, _, codepage = item.partition("@")
            font = Font(path, codepage or None)
            if font.height != int(height):
                sys.exit(f"{path}: glyphs are {font.height} rows high, not {height}")
            fonts.append(font)
        glyphs = ",".join(
            "{" + ",".join(str(row) for row in glyph) + "}" for glyph in glyph_table(int(height), fonts)
        )
        parts.append(f"extern const std::uint8_t {name}[256][{height}] = {{{glyphs}}};")
    parts.append(f"}}  // namespace {namespace}")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main(sys.argv)
