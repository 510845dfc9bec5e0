#!/usr/bin/env python3
"""The viewer over a link of 20 KB/s: a pseudo-terminal read at that rate by libvterm, which
answers the viewer's requests. The title (whose wipe would write about 650 KB) is complete
within 5 s of the start, Esc ends the program within 2 s, and the closing screen left on view
is exact.

Usage: slow_link_e2e.py SLOW_LINK VIEWER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import viewer_e2e  # noqa: E402  (the viewer's screens as its own end-to-end test knows them)

RATE = 20000


class Screen:
    def __init__(self, rows):
        self.rows = rows

    def text(self, row, start=0, end=79):
        return self.rows[row].ljust(80)[start:end + 1]


class Link:
    def __init__(self, slow_link, viewer, folder):
        self.proc = subprocess.Popen([slow_link, str(RATE), "25", "80", folder, viewer],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     encoding="utf-8")

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def screen(self):
        self.ask("screen")
        rows = []
        while (row := self.proc.stdout.readline().rstrip("\n")) != ".":
            rows.append(row)
        return Screen(rows)

    def wait(self, ms):
        self.ask("wait %d" % ms)
        return self.proc.stdout.readline().strip()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def main(slow_link, viewer):
    folder = tempfile.mkdtemp(prefix="zulk-slow-")
    names = viewer_e2e.names_of(3)
    for name, data in viewer_e2e.art_files(names).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    link = Link(slow_link, viewer, folder)
    try:
        start = time.monotonic()
        while True:
            screen = link.screen()
            if viewer_e2e.title_frame_up(screen) and all(
                    any(n in r for r in screen.rows) for n in names):
                break
            if time.monotonic() - start > 5:
                sys.exit("the title was not complete within 5 s:\n" + "\n".join(screen.rows))
            time.sleep(0.05)
        title = time.monotonic() - start
        link.ask("keys 1b")
        pressed = time.monotonic()
        status = link.wait(2000)
        ended = time.monotonic() - pressed
        if status != "exit 0":
            sys.exit("Esc did not end the viewer within 2 s (%s)" % status)
        # The closing screen, printed onto the normal screen, is still on its way.
        want = viewer_e2e.closing_screen()[4:23]
        deadline = time.monotonic() + 5
        while True:
            shown = [r.rstrip() for r in link.screen().rows]
            if any(shown[i:i + len(want)] == want for i in range(25 - len(want) + 1)):
                break
            if time.monotonic() > deadline:
                sys.exit("the closing screen is not exact:\n" + "\n".join(shown))
            time.sleep(0.1)
        print("title complete after %.1f s, Esc ended the viewer in %.1f s" % (title, ended))
    finally:
        link.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
