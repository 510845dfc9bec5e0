#!/usr/bin/env python3
"""Compiles constant strings and point lists written as reviewable text into C++ data.

A constants file holds named strings and point lists:

    # comment lines start with '#'
    string NAME LENGTH
    |the characters, as code-page-437 glyphs in Unicode|
    points NAME COUNT
      x y  x y  x y ...        (on as many lines as they take)

A string becomes `const char NAME[LENGTH + 1]`, NUL-terminated; a point list becomes
`const std::int16_t NAME[2 * COUNT]`, x then y for each point. LENGTH and COUNT are checked, so
that a miscounted constant fails the build rather than the program.

Usage: text2cpp.py OUT.cpp NAMESPACE FILE ...
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen2cpp import BYTE_OF  # noqa: E402  the one code-page-437 table of the build


def fail(path, line, msg):
    sys.exit(f"{path}:{line}: {msg}")


def compile_file(path):
    """The constants of one file, as (kind, name, values) in file order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    consts = []
    expect = None  # (kind, name, size, line) of the constant whose data comes next
    numbers = []

    def finish(n):
        nonlocal expect, numbers
        if expect is None:
            return
        kind, name, size, start = expect
        if kind == "points":
            if len(numbers) % 2 != 0:
                fail(path, start, f"{name}: an x without its y")
            if len(numbers) // 2 != size:
                fail(path, start, f"{name}: {len(numbers) // 2} points, not {size}")
            consts.append(("points", name, numbers))
        else:
            fail(path, n, f"{name}: its |text| line is missing")
        expect, numbers = None, []

    for n, raw in enumerate(lines, 1):
        stripped = raw.strip()
        if expect is not None and expect[0] == "string" and raw.startswith("|"):
            kind, name, size, start = expect
            if len(raw) < 2 or not raw.endswith("|"):
                fail(path, n, "a string must stand between two '|'")
            text = raw[1:-1]
            if len(text) != size:
                fail(path, n, f"{name}: {len(text)} characters, not {size}")
            data = []
            for c in text:
                if c not in BYTE_OF:
                    fail(path, n, f"{name}: {c!r} is no code-page-437 glyph")
                if BYTE_OF[c] == 0:
                    fail(path, n, f"{name}: a string cannot hold byte 00h")
                data.append(BYTE_OF[c])
            consts.append(("string", name, data))
            expect = None
            continue
        if not stripped or stripped.startswith("#"):
            continue
        words = stripped.split()
        if words[0] in ("string", "points"):
            finish(n)
            if len(words) != 3 or not words[2].isdigit():
                fail(path, n, f"expected '{words[0]} NAME SIZE'")
            expect = (words[0], words[1], int(words[2]), n)
        elif expect is not None and expect[0] == "points":
            try:
                numbers += [int(w) for w in words]
            except ValueError:
                fail(path, n, f"not a coordinate: {stripped!r}")
        else:
            fail(path, n, f"unexpected line: {stripped!r}")
    finish(len(lines))
    return consts


def c_string(data):
    """A C++ string literal of the bytes: printable ASCII as it is, the rest as octal escapes."""
    out = ""
    for b in data:
        out += chr(b) if 0x20 <= b < 0x7F and chr(b) not in '\\"' else f"\\{b:03o}"
    return f'"{out}"'


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out_path, namespace = argv[1], argv[2]
    parts = [
        "// Generated from the constants files in assets/; edit those, not this.",
        "#include <cstdint>",
        f"namespace {namespace} {{",
    ]
    for path in argv[3:]:
        for kind, name, values in compile_file(path):
            if kind == "string":
                parts.append(f"extern const char {name}[{len(values) + 1}] = {c_string(values)};")
            else:
                body = ",".join(str(v) for v in values)
                parts.append(f"extern const std::int16_t {name}[{len(values)}] = {{{body}}};")
    parts.append(f"}}  // namespace {namespace}")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main(sys.argv)
