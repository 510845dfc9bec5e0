#!/usr/bin/env python3
"""appgen run as `appgen < answers.txt` with no terminal: each case in a folder of its own.

The input is the keyboard: its first key ends the graphics title, then come the eleven answers
and the file name a line each, the answer to the overwrite question if the file exists, and
the end of the input ends the advertisement.
"""

import os
import resource
import subprocess
import sys
import tempfile

PHONE = b"(555) 013-2297"


def application(fname, a):
    """The application file as its layout gives it."""
    esc = b"\x1b"
    dash = b"\xc4"
    shades = b"\xb0" * 3 + b"\xb1" * 3 + b"\xb2" * 3
    lines = [
        esc + b"[0;1;34m\xda" + dash * 76 + b"\xbf",
        b"\xb3 " + shades + esc + b"[21C" + esc + b"[37mZULK Application" + esc + b"[19C" + esc
        + b"[34m" + shades[::-1] + b" \xb3",
        b"\xc0" + dash * 76 + b"\xd9",
        b"\t\t   Application Filename: " + esc + b"[37m " + fname,
        b"",
        esc + b"[34m  Handle: " + esc + b"[37m" + a[0],
        esc + b"[34m  Real Name: " + esc + b"[37m" + a[1],
        b"",
        esc + b"[34m  Voice #: " + esc + b"[37m" + a[2],
        esc + b"[34m  Data  #: " + esc + b"[37m" + a[3] + b"      " + esc + b"[34mModem Speed: "
        + esc + b"[37m" + a[7] + b" ",
        b"",
        esc + b"[34m  Address: " + esc + b"[37m" + a[4] + b"  ",
        esc + b"[34m" + b" " * 11 + esc + b"[37m" + a[5] + b"  ",
        b"",
        esc + b"[34m  Applying for: " + esc + b"[37m" + a[6],
        esc + b"[34m  Also a member of: " + esc + b"[37m" + a[8],
        b"",
        esc + b"[34m  Comments: " + esc + b"[37m" + a[9],
        esc + b"[37m" + b" " * 12 + a[10],
        b"",
        b"",
        esc + b"[30m   \xfa \xfa\xfa " + dash * 3 + b"   " + esc + b"[0;31m" + dash * 4 + b"  "
        + dash * 9 + b" " + esc + b"[1mThe Quelmar Vaults " + esc + b"[0;31m" + dash * 9 + b"  "
        + dash * 4 + b"   " + esc + b"[1;30m" + dash * 3 + b" \xfa\xfa \xfa" + b" " * 37 + esc
        + b"[0m" + PHONE,
    ]
    return b"".join(line + b"\r\n" for line in lines)


APPGEN = None
HERE = os.path.dirname(os.path.abspath(__file__))


def run(folder, stdin_bytes):
    with open(os.path.join(folder, "answers.txt"), "wb") as f:
        f.write(stdin_bytes)
    with open(os.path.join(folder, "answers.txt"), "rb") as f:
        p = subprocess.run([APPGEN], stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           cwd=folder, timeout=60)
    return p


def files(folder):
    return sorted(n for n in os.listdir(folder) if n != "answers.txt")


failures = []


def check(name, cond, detail=""):
    if not cond:
        failures.append(f"{name}: {detail}")


def main():
    answers = [b"Tyras", b"Jo Doe", b"555-0101", b"555-0102", b"1 Main St", b"Elm, ST 00000",
               b"Artist", b"14400", b"none", b"100% sure", b"see you"]

    with tempfile.TemporaryDirectory() as d:
        # A whole application, the name typed in lower case, CR LF line ends in the input.
        p = run(d, b"\r\n" + b"".join(a + b"\r\n" for a in answers) + b"apply.ans\r\n")
        check("whole: status", p.returncode == 0, (p.returncode, p.stderr))
        check("whole: files", files(d) == ["APPLY.ANS"], files(d))
        if files(d) == ["APPLY.ANS"]:
            with open(os.path.join(d, "APPLY.ANS"), "rb") as f:
                got = f.read()
            check("whole: bytes", got == application(b"APPLY.ANS", answers), got)

    with tempfile.TemporaryDirectory() as d:
        # The README's example: answers.txt fed as it stands, LF line ends.
        with open(os.path.join(HERE, "answers.txt"), "rb") as f:
            p = subprocess.run([APPGEN], stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               cwd=d, timeout=60)
        check("example: status", p.returncode == 0, (p.returncode, p.stderr))
        check("example: files", os.listdir(d) == ["APPLY.ANS"], os.listdir(d))
        if os.listdir(d) == ["APPLY.ANS"]:
            with open(os.path.join(d, "APPLY.ANS"), "rb") as f:
                got = f.read()
            check("example: bytes", got == application(b"APPLY.ANS", answers), got)

    with tempfile.TemporaryDirectory() as d:
        # Control bytes in answers are stored and written byte for byte: Esc, Tab, 01h, 7Fh.
        control = [b"\x1b[31mred", b"a\tb", b"\x01", b"\x7f", b"\x1b", b"\t\t", b"x\x01\x7fy",
                   b"", b"%s%d", b"\x1b[0m\x7f", b"end"]
        p = run(d, b"\n" + b"".join(a + b"\n" for a in control) + b"ctl.ans\n")
        check("control: status", p.returncode == 0, (p.returncode, p.stderr))
        check("control: files", files(d) == ["CTL.ANS"], files(d))
        if files(d) == ["CTL.ANS"]:
            with open(os.path.join(d, "CTL.ANS"), "rb") as f:
                got = f.read()
            check("control: bytes", got == application(b"CTL.ANS", control), got)

    with tempfile.TemporaryDirectory() as d:
        # The file exists: a "y" replaces it.
        with open(os.path.join(d, "OLD.ANS"), "wb") as f:
            f.write(b"x" * 3000)
        p = run(d, b"\n" + b"\n" * 11 + b"old.ans\ny")
        check("overwrite: status", p.returncode == 0, (p.returncode, p.stderr))
        with open(os.path.join(d, "OLD.ANS"), "rb") as f:
            got = f.read()
        check("overwrite: bytes", got == application(b"OLD.ANS", [b""] * 11), got[:80])
        check("overwrite: 702 bytes and the name and number", len(got) == 702 + 7 + len(PHONE))

    with tempfile.TemporaryDirectory() as d:
        # The file exists in lower case: the name OLD.ANS is that file, as on DOS. The question
        # comes ("n" asks again), then a "y" replaces it under its own name, no second file.
        with open(os.path.join(d, "old.ans"), "wb") as f:
            f.write(b"x" * 3000)
        p = run(d, b"\n" + b"\n" * 11 + b"OLD.ANS\nnOld.Ans\ny")
        check("any case: status", p.returncode == 0, (p.returncode, p.stderr))
        check("any case: files", files(d) == ["old.ans"], files(d))
        with open(os.path.join(d, "old.ans"), "rb") as f:
            got = f.read()
        check("any case: bytes", got == application(b"OLD.ANS", [b""] * 11), got[:80])

    with tempfile.TemporaryDirectory() as d:
        # The input ends before any name could be saved: a clear message, a failure, no file.
        p = run(d, b"\nonly a handle\n")
        check("ended: status", p.returncode != 0 and p.returncode != 2, p.returncode)
        check("ended: message", b"no application written" in p.stderr, p.stderr)
        check("ended: files", files(d) == [], files(d))

    with tempfile.TemporaryDirectory() as d:
        # Under a file-size limit of 100 bytes (ulimit -f) every write of an application fails
        # part way: no file is left behind, another name is asked for, and when the input has
        # ended the run says so, rather than being killed by SIGXFSZ.
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

        with open(os.path.join(d, "answers.txt"), "wb") as f:
            f.write(b"\n" + b"\n" * 11 + b"a.ans\nb.ans\n")
        with open(os.path.join(d, "answers.txt"), "rb") as f:
            p = subprocess.run([APPGEN], stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               cwd=d, timeout=60, preexec_fn=limit)
        check("size limit: status", p.returncode == 1, (p.returncode, p.stderr))
        check("size limit: message", b"no application written" in p.stderr, p.stderr)
        check("size limit: the refused name", b'appgen: Cannot save as "A.ANS": try another name.'
              in p.stderr, p.stderr)
        check("size limit: files", files(d) == [], files(d))

    with tempfile.TemporaryDirectory() as d:
        # No input at all: the same, and it ends at once.
        p = subprocess.run([APPGEN], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, cwd=d, timeout=60)
        check("empty: status", p.returncode == 1, (p.returncode, p.stderr))
        check("empty: files", os.listdir(d) == [], os.listdir(d))

    with tempfile.TemporaryDirectory() as d:
        # --help and --version on standard output with status 0; a mistake is one line on
        # standard error with status 2; no file is written either way.
        for args, out in ((["--help"], b"usage: appgen"),
                          (["--version"], b"appgen (ZULK release tools) ")):
            p = subprocess.run([APPGEN] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=d, timeout=60)
            check(f"{args}: status", p.returncode == 0, (p.returncode, p.stderr))
            check(f"{args}: stdout", p.stdout.startswith(out), p.stdout)
        for args in (["--frob"], ["name.ans"]):
            p = subprocess.run([APPGEN] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=d, timeout=60)
            check(f"{args}: status", p.returncode == 2, (p.returncode, p.stderr))
            check(f"{args}: one line", p.stderr.count(b"\n") == 1, p.stderr)
        check("options: no file", os.listdir(d) == [], os.listdir(d))

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("appgen batch runs: all passed")


if __name__ == "__main__":
    APPGEN = os.path.abspath(sys.argv[1])
    main()
