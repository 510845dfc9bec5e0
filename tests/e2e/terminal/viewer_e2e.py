#!/usr/bin/env python3
"""The viewer, run for real in tmux: the file list, its keys, the options, viewing files, the
pause bar, the 80 x 50 mode, the closing screen and the no-files message.

Usage: viewer_e2e.py VIEWER [CASE ...]   (every case when none is named)

Each case runs the binary in its own tmux server in a folder of files made for it; the cases
run side by side. Effects take real time (the title wipe 2.4 s), so every check polls the
screen until what it expects shows, with a timeout.
"""

import concurrent.futures
import io
import os
import shutil
import sys
import tempfile
import time
import traceback
import zipfile

sys.dont_write_bytecode = True  # the helper modules are imported from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_pane import Pane  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from screen2cpp import compile_screen  # noqa: E402

VIEWER = None
RULE = "\u2500" * 80
ROW_ATTR = [0x0F, 0x07, 0x08, 0x08, 0x07, 0x0F]  # the list's row colours, top to bottom
HIGHLIGHT = 0x70
BAR_TEXT = "awaiting keystroke"


def names_of(n):
    return [f"ART{i:03d}.ANS" for i in range(n)]


def art_files(names):
    return {name: f"\x1b[1;37mthis is {name}\r\n".encode() for name in names}


# The list window: position p shows entry top + p; left column rows 18-23 at columns 1-14,
# right column at 65-78; names cut to 12, right-aligned on the left, left-aligned on the right.
def list_problems(screen, names, sel, top):
    problems = []
    for p in range(12):
        row, col = 18 + p % 6, 1 if p < 6 else 65
        got = screen.text(row, col, col + 13)
        i = top + p
        if i >= len(names):
            if got.strip():
                problems.append(f"position {p} should be blank, shows {got!r}")
            continue
        name = names[i][:12]
        want = " " + (name.rjust(12) if p < 6 else name.ljust(12)) + " "
        attr = HIGHLIGHT if i == sel else ROW_ATTR[p % 6]
        cells = screen.rows[row][col:col + 14]
        attrs = {c.attr for c in cells}
        if got != want:
            problems.append(f"position {p}: {got!r}, expected {want!r}")
        elif not all(c.looks(attr) for c in cells):
            problems.append(f"position {p} ({name}): attributes {sorted(attrs)}, expected {attr:02X}")
    return problems


def title_frame_up(screen):
    return (screen.text(17) == RULE and screen.text(24) == RULE
            and screen.text(15, 21, 23) == "f.1" and screen.text(15, 50, 53) == "f.1O")


def list_up(screen, names, sel, top):
    return title_frame_up(screen) and not list_problems(screen, names, sel, top)


def wait_list(pane, names, sel=0, top=0, timeout=10.0):
    try:
        return pane.wait(f"the list with entry {sel} selected, top {top}",
                         lambda s: list_up(s, names, sel, top), timeout)
    except AssertionError as e:
        problems = list_problems(pane.screen(), names, sel, top)
        raise AssertionError("\n".join(problems) + "\n" + str(e)) from None


def word(screen, col, length):
    return screen.text(16, col, col + length - 1), screen.cell(16, col).attr


def bar_up(screen, row=24):
    return screen.text(row, 31, 48).lower() == BAR_TEXT and screen.text(row, 27, 28) == "\u258c\u258c"


def navigate(key, s, t, n):
    """The list's navigation: selection s and top t after `key`, with n entries."""
    p = s - t
    last_top = n - 12 if n > 12 else 0
    if key == "Home":
        return 0, 0
    if key == "End":
        return n - 1, last_top
    if key == "Up":
        if s == 0:
            return n - 1, last_top if n > 12 else t
        return s - 1, t - 1 if s - 1 < t else t
    if key == "Down":
        if s == n - 1:
            return 0, 0 if n > 12 else t
        return s + 1, t + 1 if s + 1 >= t + 12 else t
    if key == "Left":
        if p >= 6:
            return s - 6, t
        if p == 0:
            return (n - 1, last_top) if t == 0 else (s - 1, t - 1)
        return (s + 5, t) if s + 5 < n else (s, t)
    if key == "Right":
        if p <= 5:
            return (s + 6, t) if s + 6 < n else (s, t)
        if p == 11:
            return (0, 0) if s == n - 1 else (s + 1, t + 1)
        return s - 5, t
    raise ValueError(key)


# Walks every branch of the navigation on 40 files: both columns, both wraps, scrolling on
# and back by one entry with Up, Down, Left and Right, and the keys that change nothing.
NAV_KEYS = ("Down Right Left Left Up Up Down Right Right End Up Left Right Right Down Home "
            "Left Left Right Down Right Left Right Right Right Right Right Left Home Up Down "
            "End Right End").split() + ["Up"] * 12 + ["Left"] + ["Down"] * 12


def case_navigation(n):
    def run(pane_for):
        names = names_of(n)
        pane = pane_for(art_files(names))
        wait_list(pane, names)
        s = t = 0
        paused = False
        for k, key in enumerate(NAV_KEYS):
            s, t = navigate(key, s, t, n)
            # F1 after each key is a barrier: once its word has flipped, the key before it
            # has been handled, so a key that must change nothing is checked too.
            pane.keys(key, "F1")
            paused = not paused
            want = "PAUSE" if paused else "pause"
            screen = pane.wait(f"F1 after key {k} ({key})", lambda sc: word(sc, 20, 5)[0] == want)
            problems = list_problems(screen, names, s, t)
            if problems:
                raise AssertionError(f"{n} files, after key {k} ({key}), expected selection {s} "
                                     f"top {t}:\n" + "\n".join(problems) + "\n" + screen.dump())
    return run


def case_title_and_options(pane_for):
    names = names_of(3)
    pane = pane_for(art_files(names))
    screen = wait_list(pane, names)
    for col, text in ((21, "f.1"), (30, "f.2"), (39, "f.3"), (50, "f.1O")):
        assert screen.text(15, col, col + len(text) - 1) == text, screen.dump()
    assert all(c.looks(0x08) for c in screen.rows[17]), screen.rows[17]
    assert all(c.looks(0x0F) for c in screen.rows[24]), screen.rows[24]
    brackets = [(18, "\u2514\u2518"), (21, "\u250c\u2510")]
    for row, (a, b) in brackets:
        assert screen.text(row, 16, 16) == a and screen.text(row, 40, 40) == a, screen.dump()
        assert screen.text(row, 39, 39) == b and screen.text(row, 63, 63) == b, screen.dump()
    # Each press, then the option word as it must stand: (key, column, word, attribute).
    steps = [("", 20, "pause", 0x01), ("", 29, "delay", 0x01), ("", 38, "80x25", 0x07),
             ("", 47, "monochrome", 0x01),
             ("F1", 20, "PAUSE", 0x0F), ("F1", 20, "pause", 0x01),
             ("F2", 29, "delay", 0x08), ("F2", 29, "delay", 0x07), ("F2", 29, "delay", 0x0F),
             ("F2", 29, "DELAY", 0x08), ("F2", 29, "DELAY", 0x07), ("F2", 29, "DELAY", 0x0F),
             ("F2", 29, "delay", 0x01),
             ("F3", 38, "80x50", 0x0F), ("F3", 38, "80x25", 0x07),
             ("F10", 47, "MONOCHROME", 0x0F), ("F10", 47, "monochrome", 0x01)]
    for key, col, text, attr in steps:
        if key:
            pane.keys(key)
        pane.wait(f"{key}: {text!r} in {attr:02X}",
                  lambda sc: word(sc, col, len(text)) == (text, attr), timeout=3)
    # The options change nothing else on the list screen.
    assert not list_problems(pane.screen(), names, 0, 0)


def case_view_and_pause(pane_for):
    names = ["COLOURS.ANS", "LINES60.ANS", "a-very-long-name.ans"]
    lines = b"".join(b"LINE %02d\r\n" % i for i in range(1, 61))
    pane = pane_for({
        names[0]: b"\x1b[1;33;44mHELLO E2E\x1b[0m \x1b[31mred\x1b[0m\r\n",
        names[1]: lines,
        names[2]: b"LONG NAME OPENED\r\n",
    })
    before = wait_list(pane, names)

    # Enter shows the file, then the pause bar with its running capital.
    pane.keys("Enter")
    screen = pane.wait("the coloured file and the pause bar",
                       lambda s: s.text(0, 0, 8) == "HELLO E2E" and bar_up(s))
    assert all(c.looks(0x1E) for c in screen.rows[0][0:9]), screen.rows[0][0:9]
    assert {c.attr for c in screen.rows[0][10:13]} == {0x04}, screen.rows[0][10:13]
    for col, ch, attr in ((27, "\u258c", 0x7F), (28, "\u258c", 0x08), (29, "\u25a0", 0x01),
                          (50, "\u25a0", 0x01), (51, "\u2590", 0x08), (52, "\u2590", 0x7F)):
        cell = screen.cell(24, col)
        assert (cell.ch, cell.attr) == (ch, attr), f"bar column {col}: {cell}"
    # The capital runs along the text, one cell every 30 ms; sampled until seen at 8 places.
    capitals = set()
    end = time.monotonic() + 6
    while len(capitals) < 8 and time.monotonic() < end:
        row = pane.screen().rows[24][31:49]
        upper = [i for i, c in enumerate(row) if c.ch.isupper()]
        assert len(upper) <= 1, f"more than one capital: {row}"
        for i, c in enumerate(row):
            if c.ch != " ":
                assert c.attr == (0x0F if i in upper else 0x07), f"bar text {row}"
        capitals.update(upper)
    assert len(capitals) >= 8, f"the capital showed only at {sorted(capitals)}"

    # A key brings the list screen back exactly as it was.
    pane.keys("Space")
    after = wait_list(pane, names)
    for r in range(25):
        assert [c.look for c in after.rows[r]] == [c.look for c in before.rows[r]], (
            f"row {r} changed:\n{before.dump()}\n{after.dump()}")

    # With the paging pause on, the bar comes every 24 rows, then once more at the end.
    pane.keys("Down", "F1", "Enter")
    for first, last in ((1, 24), (25, 48), (37, 60)):
        pane.wait(f"lines {first} to {last} above the pause bar",
                  lambda s: s.text(0, 0, 6) == f"LINE {first:02d}"
                  and s.text(23, 0, 6) == f"LINE {last:02d}" and bar_up(s))
        pane.keys("Space")
    screen = wait_list(pane, names, 1)
    assert word(screen, 20, 5) == ("PAUSE", 0x0F)

    # A name longer than the list shows is cut there, and still opens.
    pane.keys("Down")
    wait_list(pane, names, 2)
    pane.keys("Enter")
    pane.wait("the long-named file", lambda s: s.text(0, 0, 15) == "LONG NAME OPENED" and bar_up(s))
    pane.keys("Space")
    wait_list(pane, names, 2)

    # Monochrome: the coloured file comes out light grey on black.
    pane.keys("Home", "F10", "Enter")
    screen = pane.wait("the coloured file in monochrome",
                       lambda s: s.text(0, 0, 8) == "HELLO E2E" and bar_up(s))
    assert all(c.looks(0x07) for c in screen.rows[0][0:13]), screen.rows[0][0:13]
    pane.keys("Space")
    wait_list(pane, names)


def case_escape_while_drawing(pane_for):
    names = ["SLOW.ANS"]
    pane = pane_for({names[0]: b"@" * 1999})
    wait_list(pane, names)
    pane.keys(*["F2"] * 6)
    pane.wait("delay level 6", lambda s: word(s, 29, 5) == ("DELAY", 0x0F), timeout=3)
    pane.keys("Enter")

    def drawn(s):
        return sum(r.count("@") for r in (s.text(i) for i in range(24)))

    pane.wait("drawing to begin", lambda s: drawn(s) > 0)
    # P holds the drawing until the next key, which only resumes it.
    pane.keys("p")
    time.sleep(0.3)
    held = drawn(pane.screen())
    time.sleep(0.4)
    assert drawn(pane.screen()) == held, "drawing went on after P"
    pane.keys("Space")
    pane.wait("drawing to resume", lambda s: drawn(s) > held + 10, timeout=3)
    pane.keys("Escape")
    screen = pane.wait("the pause bar after Esc", bar_up, timeout=3)
    n = drawn(screen)
    time.sleep(0.4)
    assert drawn(pane.screen()) == n, "drawing went on after Esc"
    assert 0 < n < 1000, f"{n} characters drawn at 6 ms each in about half a second"
    pane.keys("Space")
    wait_list(pane, names)


def case_80x50(pane_for):
    names = ["TALL.ANS"]
    pane = pane_for({names[0]: b"".join(b"ROW %02d\r\n" % i for i in range(1, 46))})
    wait_list(pane, names)
    pane.keys("F3")
    pane.wait("80x50 on", lambda s: word(s, 38, 5) == ("80x50", 0x0F), timeout=3)
    pane.keys("Enter")
    screen = pane.wait("45 rows and the pause bar on row 49",
                       lambda s: s.text(44, 0, 5) == "ROW 45" and bar_up(s, 49))
    for i in range(45):
        assert screen.text(i, 0, 5) == f"ROW {i + 1:02d}", screen.dump()
    pane.keys("Space")
    screen = wait_list(pane, names)
    assert word(screen, 38, 5) == ("80x50", 0x0F)
    assert all(not screen.text(r).strip() for r in range(25, 50)), screen.dump()


def closing_screen():
    """Rows 0-24 of the closing screen: the logo over a blank screen, the credits over it."""
    cells = [(0x20, 0x07)] * 2000
    for data, start in ((compile_screen(os.path.join(SOURCE, "assets", "viewer_closes.txt")), 4 * 80),
                        (compile_screen(os.path.join(SOURCE, "assets", "viewer_lword.txt")), 18 * 80)):
        for i in range(0, len(data), 2):
            ch, attr = data[i], data[i + 1]
            if 0 < ch < 128 or 0 < attr < 128:
                cells[start + i // 2] = (ch, attr)
    glyph = [bytes([b]).decode("cp437") if 32 <= b < 255 else " " for b in range(256)]
    return ["".join(glyph[ch] for ch, _ in cells[r * 80:(r + 1) * 80]).rstrip() for r in range(25)]


def case_closing_screen(pane_for):
    names = names_of(2)
    pane = pane_for(art_files(names))
    wait_list(pane, names)
    pane.keys("Escape")
    status = pane.wait_exit()
    assert status == 0, f"exit status {status}"
    assert pane.display("#{alternate_on}") == "0", "still on the alternate screen"
    assert pane.display("#{cursor_flag}") == "1", "the cursor was not given back"
    want = closing_screen()[4:23]
    shown = [pane.screen().text(r).rstrip() for r in range(25)]
    assert any(shown[i:i + len(want)] == want for i in range(25 - len(want) + 1)), (
        "the closing screen is not on view after the end:\n" + "\n".join(shown))


def case_no_files(pane_for):
    pane = pane_for({"notes.txt": b"not art\r\n"}, dirs=["folder.ans"])
    status = pane.wait_exit()
    message = "ViewerError0001: *.ANS not found!"
    screen = pane.screen()
    assert any(message in screen.text(r) for r in range(25)), (
        f"no message after the end (status {status}):\n{screen.dump()}")
    assert pane.display("#{alternate_on}") == "0", "still on the alternate screen"


def zip_pack(members, damage=()):
    """A ZIP pack of (name, bytes) members, names kept as given (hostile ones too), deflated;
    the bytes of the members named in `damage` are spoilt in the middle of their data."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data,
                       compress_type=zipfile.ZIP_DEFLATED)
    pack = bytearray(out.getvalue())
    for name in damage:
        at = pack.index(name.encode()) + len(name) + 8000
        for i in range(at, at + 64):
            pack[i] ^= 0x5A
    return bytes(pack)


def noise_art(n):
    """n bytes of printable, coloured art that deflate cannot shrink much."""
    x, out = 12345, bytearray()
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out += b"\x1b[%dm%c" % (31 + (x >> 8) % 7, 0x21 + (x >> 16) % 90)
        if (x >> 20) % 40 == 0:
            out += b"\r\n"
    return bytes(out[:n])


PACK_ART = {
    "COLOURS.ANS": b"\x1b[1;33;44mHELLO PACK\x1b[0m \x1b[31mred\x1b[0m\r\n"
                   + b"".join(b"\x1b[%d;%dmline %02d\r\n" % (30 + i % 8, 40 + i // 8 % 8, i)
                              for i in range(22)),
    "B.ANS": b"the second file\r\n",
    "ctl\x01\x1b[31m.ans": b"CONTROL NAME OPENED\r\n",
    "DAMAGED.ANS": noise_art(60000),
}
# The list shows the control bytes of a name as their glyphs.
PACK_NAMES = ["B.ANS", "COLOURS.ANS", "DAMAGED.ANS", "ctl\u263a\u2190[31m.ans"]


def case_pack(pane_for):
    tmp = tempfile.mkdtemp(prefix="zulk-e2e-pack-tmp-")
    try:
        members = [("ART/" + name, data) for name, data in PACK_ART.items()]
        members += [("../../x.ans", b"evil"), ("/abs.ans", b"evil")]
        pane = pane_for({"pack.zip": zip_pack(members, damage=["ART/DAMAGED.ANS"])},
                        args=["pack.zip"], env={"TMPDIR": tmp})
        disk = pane_for({name: data for name, data in PACK_ART.items()})
        # The pack's one folder is its root, its hostile names left out, the rest as on disk.
        wait_list(pane, PACK_NAMES)
        wait_list(disk, PACK_NAMES)
        for p in (pane, disk):
            p.keys("Down", "Enter")
        drawn = [p.wait("COLOURS.ANS drawn", lambda s: s.text(0, 0, 9) == "HELLO PACK" and bar_up(s))
                 for p in (pane, disk)]
        for r in range(24):
            got = [c.look for c in drawn[0].rows[r]]
            want = [c.look for c in drawn[1].rows[r]]
            assert got == want, f"row {r} differs from disk:\n{drawn[0].dump()}\n{drawn[1].dump()}"
        pane.keys("Space")
        wait_list(pane, PACK_NAMES, 1)
        # A damaged entry draws what can be read of it and ends at the pause bar.
        pane.keys("Down", "Enter")
        pane.wait("the damaged entry drawn", lambda s: bar_up(s) and s.text(0).strip())
        pane.keys("Space")
        wait_list(pane, PACK_NAMES, 2)
        pane.keys("Down", "Enter")
        pane.wait("the control-named entry", lambda s: s.text(0, 0, 18) == "CONTROL NAME OPENED"
                  and bar_up(s))
        pane.keys("Space")
        wait_list(pane, PACK_NAMES, 3)
        pane.keys("Escape")
        assert pane.wait_exit() == 0
        shown = "\n".join(pane.screen().text(r) for r in range(25))
        # Below the closing screen: what the pack left out, and what could not be read.
        for line in ("viewer: pack.zip: left out ../../x.ans: its name leaves the pack",
                     "viewer: pack.zip: left out /abs.ans: its name leaves the pack",
                     "viewer: pack.zip: damaged ART/DAMAGED.ANS: "):
            assert line in shown, f"{line!r} not shown:\n{shown}"
        # Nothing of the pack reached the disk: not in its folder, above it, or in TMPDIR.
        assert os.listdir(pane.folder) == ["pack.zip"], os.listdir(pane.folder)
        assert sorted(os.listdir(pane.root)) == ["art", "status", "tmux.conf", "tmux.sock"], (
            os.listdir(pane.root))
        assert os.listdir(tmp) == [], os.listdir(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def case_file_first(pane_for):
    names = names_of(20)
    for index in (3, 14):
        pane = pane_for(art_files(names), args=[f"../art/{names[index]}"])
        # The file is drawn with no key pressed, then the list has the bar on it.
        pane.wait(f"{names[index]} drawn first",
                  lambda s: s.text(0).rstrip() == f"this is {names[index]}" and bar_up(s))
        pane.keys("Space")
        pane.wait(f"the list with the bar on {names[index]}",
                  lambda s: any(list_up(s, names, index, top) for top in range(9)))
        pane.keys("Escape")
        assert pane.wait_exit() == 0


CASES = {
    "title_and_options": case_title_and_options,
    **{f"navigation_{n}": case_navigation(n) for n in (1, 5, 12, 13, 40, 130)},
    "view_and_pause": case_view_and_pause,
    "escape_while_drawing": case_escape_while_drawing,
    "80x50": case_80x50,
    "closing_screen": case_closing_screen,
    "no_files": case_no_files,
    "pack": case_pack,
    "file_first": case_file_first,
}
ROWS = {"80x50": 50}


def run_case(name):
    panes = []

    def pane_for(files, dirs=(), args=(), env=None):
        pane = Pane(name, VIEWER, files, height=ROWS.get(name, 25), dirs=dirs, args=args,
                    env=env)
        panes.append(pane)
        return pane

    start = time.monotonic()
    try:
        CASES[name](pane_for)
        return name, None, time.monotonic() - start
    except Exception:
        return name, traceback.format_exc(), time.monotonic() - start
    finally:
        for pane in panes:
            pane.close()


def main(argv):
    global VIEWER
    if len(argv) < 2:
        sys.exit(__doc__)
    VIEWER = os.path.abspath(argv[1])
    if not os.access(VIEWER, os.X_OK):
        sys.exit(f"no viewer program at {VIEWER}")
    names = argv[2:] or list(CASES)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, len(names))) as pool:
        for name, error, took in pool.map(run_case, names):
            print(f"{'ok  ' if error is None else 'FAIL'} {name} ({took:.1f} s)", flush=True)
            if error:
                failed += 1
                print(error, flush=True)
    print(f"{len(names) - failed} of {len(names)} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
