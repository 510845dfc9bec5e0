#!/usr/bin/env python3
"""appgen typed as an applicant would, in a tmux pane of its own (a private tmux server).

The graphics title, the form, the file-name dialog with its overwrite question, the
advertisement and the slide back run on the real binary in the terminal host; the file is
checked byte for byte, and the terminal must be given back (normal screen, cursor shown).
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "headless"))
from tmux_pane import Pane  # noqa: E402  the private tmux server of the end-to-end tests
from appgen_batch_e2e import application  # noqa: E402

APPGEN = os.path.abspath(sys.argv[1])

ANSWERS = ["Tyras", "Jo Doe", "555-0101", "555-0102", "1 Main St", "Elm, ST 00000",
           "Artist", "14400", "none", "first %s line", "second line"]


def coloured(screen):
    """Some cell that is neither blank nor grey on black: the title is up."""
    return any(c.bg not in (0,) or c.fg not in (7, 0) and c.ch != " "
               for row in screen.rows for c in row)


def type_line(pane, text):
    if text:
        pane.keys("-l", text)
    pane.keys("Enter")


def main():
    pane = Pane("appgen", APPGEN, {"OLD.ANS": b"old application"}, width=80, height=50)
    try:
        # The slide out, then the title drawn in symbols; any key ends it.
        pane.wait("the graphics title", coloured, timeout=20)
        pane.keys("x")
        s = pane.wait("the form", lambda s: "Personal Information" in s.text(8), timeout=20)
        assert "ZULK Information" in s.text(15), s.dump()
        assert s.cell(9, 19).ch == "≡" and s.cell(9, 19).attr == 0x08, s.cell(9, 19)

        for i, answer in enumerate(ANSWERS):
            type_line(pane, answer)
            if i == 0:
                # The echo keeps the field's dark grey.
                s = pane.wait("the handle's echo", lambda s: s.text(9, 19, 23) == "Tyras")
                assert all(s.cell(9, c).attr == 0x08 for c in range(19, 24)), s.dump()

        # The dialog: the prompt on row 8 of the cleared window, the name echoed in white.
        pane.wait("the file-name prompt",
                  lambda s: s.text(7, 15, 47) == "Filename to save application as: ")
        type_line(pane, "old.ans")
        s = pane.wait("the overwrite question",
                      lambda s: "File exists, kill the original? (y/N)" in s.text(8))
        assert s.text(7, 48, 54) == "old.ans", s.dump()
        assert s.cell(7, 48).attr == 0x0F, s.cell(7, 48)
        pane.keys("n")
        pane.wait("the prompt again", lambda s: "File exists" not in s.text(8)
                  and s.text(7, 15, 47) == "Filename to save application as: ")
        type_line(pane, "old.ans")
        pane.wait("the question again", lambda s: "kill the original?" in s.text(8))
        pane.keys("y")

        # The advertisement, until a key.
        pane.wait("the advertisement", lambda s: s.text(46, 32, 47) == "Press any key...",
                  timeout=20)
        pane.keys("Space")
        status = pane.wait_exit(timeout=20)
        assert status == 0, status

        with open(os.path.join(pane.folder, "OLD.ANS"), "rb") as f:
            got = f.read()
        want = application(b"OLD.ANS", [a.encode() for a in ANSWERS])
        assert got == want, got
        assert sorted(os.listdir(pane.folder)) == ["OLD.ANS"], os.listdir(pane.folder)

        # The terminal is given back: its own screen, the cursor shown.
        time.sleep(0.2)
        assert pane.display("#{alternate_on}") == "0", pane.display("#{alternate_on}")
        assert pane.display("#{cursor_flag}") == "1", pane.display("#{cursor_flag}")
    finally:
        pane.close()
    print("appgen in tmux: passed")


if __name__ == "__main__":
    main()
