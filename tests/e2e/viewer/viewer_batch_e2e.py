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

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("viewer batch runs: all passed")


if __name__ == "__main__":
    VIEWER = os.path.abspath(sys.argv[1])
    main()
