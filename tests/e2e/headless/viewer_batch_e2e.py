#!/usr/bin/env python3
"""The viewer run with no terminal (standard output a pipe): each case in a folder of its own."""

import os
import subprocess
import sys
import tempfile

VIEWER = None
failures = []


def check(name, cond, detail=""):
    if not cond:
        failures.append(f"{name}: {detail}")


def run(args, cwd, stdin=subprocess.DEVNULL):
    return subprocess.run([VIEWER] + args, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=cwd, timeout=60)


def main():
    with tempfile.TemporaryDirectory() as d:
        # No *.ANS file and no screen anyone sees: the message comes on standard error.
        p = run([], d)
        check("no files: status", p.returncode == 1, (p.returncode, p.stderr))
        check("no files: message", p.stderr == b"viewer: ViewerError0001: *.ANS not found!\n",
              p.stderr)

    with tempfile.TemporaryDirectory() as d:
        # viewer DIR lists DIR: with art there, started elsewhere, it shows the list, opens the
        # first file (Enter) and ends with Esc at the end of the input.
        art = os.path.join(d, "art")
        os.mkdir(art)
        with open(os.path.join(art, "PIC.ANS"), "wb") as f:
            f.write(b"\x1b[1;31mred\r\n")
        p = subprocess.run([VIEWER, "art"], input=b"\r", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, cwd=d, timeout=60)
        check("dir: status", p.returncode == 0, (p.returncode, p.stderr))
        check("dir: quiet", p.stderr == b"", p.stderr)
        p = run([], d)
        check("no dir: the current folder", p.returncode == 1, (p.returncode, p.stderr))
        # A name that is no folder, no pack and no file the list shows: one line, status 2.
        with open(os.path.join(art, "notes.txt"), "wb") as f:
            f.write(b"text\r\n")
        with open(os.path.join(art, "bad.zip"), "wb") as f:
            f.write(b"PK\x03\x04 and nothing a pack holds")
        with open(os.path.join(art, ".hidden.ans"), "wb") as f:
            f.write(b"hidden\r\n")
        os.mkfifo(os.path.join(d, "fifo"))
        bad_places = [
            ("missing", b"viewer: cannot open missing: No such file or directory\n"),
            ("fifo", b"viewer: fifo: not a file or a folder\n"),
            ("art/notes.txt", b"viewer: art/notes.txt is not listed: the viewer lists *.ANS files\n"),
            ("art/.hidden.ans",
             b"viewer: art/.hidden.ans is not listed: the viewer lists *.ANS files\n"),
            ("art/bad.zip", b"viewer: cannot read the pack art/bad.zip: "),
            ("no\x1b]0;title\x07", b"viewer: cannot open no\\x1b]0;title\\x07: No such file"),
        ]
        for bad, message in bad_places:
            p = run([bad], d)
            check(f"bad place {bad!r}: status", p.returncode == 2, (p.returncode, p.stderr))
            check(f"bad place {bad!r}: message", p.stderr.startswith(message)
                  and p.stderr.count(b"\n") == 1, p.stderr)
        # viewer FILE opens the file (the keys that reach it, typed ahead), then the input's
        # end is Esc on the list.
        p = run(["art/PIC.ANS"], d)
        check("file: status", p.returncode == 0, (p.returncode, p.stderr))
        check("file: quiet", p.stderr == b"", p.stderr)

    with tempfile.TemporaryDirectory() as d:
        # --help and --version on standard output with status 0; a mistake is one line on
        # standard error with status 2; nothing is drawn or read.
        for args in (["--help"], ["--version"], ["art", "--help"]):
            p = run(args, d)
            check(f"{args}: status", p.returncode == 0, (p.returncode, p.stderr))
            check(f"{args}: stdout", p.stdout.startswith(b"usage: viewer" if "--help" in args
                                                           else b"viewer (ZULK release tools) "),
                  p.stdout)
            check(f"{args}: stderr", p.stderr == b"", p.stderr)
        for args in (["--frob"], ["-x"], ["a", "b"], ["--help=1"]):
            p = run(args, d)
            check(f"{args}: status", p.returncode == 2, (p.returncode, p.stderr))
            check(f"{args}: one line", p.stderr.count(b"\n") == 1 and
                  p.stderr.startswith(b"viewer: "), p.stderr)
            check(f"{args}: stdout", p.stdout == b"", p.stdout)

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("viewer batch runs: all passed")


if __name__ == "__main__":
    VIEWER = os.path.abspath(sys.argv[1])
    main()
