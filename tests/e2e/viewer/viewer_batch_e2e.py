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
        for bad in ["missing", "art/PIC.ANS"]:
            p = run([bad], d)
            check(f"bad dir {bad}: status", p.returncode == 2, (p.returncode, p.stderr))
            check(f"bad dir {bad}: message", p.stderr.startswith(b"viewer: cannot enter " +
                                                                  bad.encode() + b": "), p.stderr)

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
