#!/usr/bin/env python3
"""Runs inside the real terminal: asks the terminal for its 16 colours (OSC 4), runs the
program on a pseudo-terminal of its own whose bytes both ways are passed on and recorded,
asks for the colours again.

Usage: inside.py OUTDIR PROGRAM [ARGS...]
Writes OUTDIR/palette_before, OUTDIR/typescript (the output), OUTDIR/typed (the input),
OUTDIR/settings ("same" when the program left its terminal's settings as it found them),
OUTDIR/palette_after, OUTDIR/status.
"""
import fcntl
import os
import re
import select
import signal
import struct
import sys
import termios
import time
import tty


def ask_palette(fd):
    """The terminal's answers to OSC 4 for colours 0..15, closed by a DA1 request that every
    terminal answers; a line per colour that answered."""
    old = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        os.write(fd, "".join("\x1b]4;%d;?\x1b\\" % i for i in range(16)).encode() + b"\x1b[c")
        got = b""
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and not re.search(rb"\x1b\[\?[0-9;]*c", got):
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                got += os.read(fd, 4096)
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, old)
    answers = re.findall(rb"\x1b\]4;(\d+);([^\x07\x1b]*)", got)
    return "".join("%s %s\n" % (n.decode(), v.decode()) for n, v in answers)


SETTINGS = None  # "same" or what changed, of the program's own terminal


def run(program, fd, output, typed):
    """Runs `program` on a pseudo-terminal of the size of `fd`'s, passing the bytes between
    them and recording both ways; its exit status (128 + the signal when one ended it)."""
    size = fcntl.ioctl(fd, termios.TIOCGWINSZ, struct.pack("HHHH", 0, 0, 0, 0))
    pid, master = os.forkpty()
    if pid == 0:
        os.execvp(program[0], program)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    os.kill(pid, signal.SIGWINCH)
    found = termios.tcgetattr(master)
    old = termios.tcgetattr(fd)
    tty.setraw(fd)
    sources = [fd, master]
    try:
        with open(output, "wb", buffering=0) as out, open(typed, "wb", buffering=0) as inp:
            while master in sources:
                ready, _, _ = select.select(sources, [], [])
                for r in ready:
                    try:
                        data = os.read(r, 65536)
                    except OSError:
                        data = b""
                    if not data:
                        sources.remove(r)

                    elif r == master:
                        os.write(fd, data)
                        out.write(data)
                    else:
                        os.write(master, data)
                        inp.write(data)
        global SETTINGS
        try:
            left = termios.tcgetattr(master)
            SETTINGS = "same" if left[:4] == found[:4] else "%r, was %r" % (left[:4], found[:4])
        except termios.error as e:
            SETTINGS = "unknown: %s" % e
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, old)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


def main():
    out, program = sys.argv[1], sys.argv[2:]
    fd = sys.stdin.fileno()
    with open(os.path.join(out, "palette_before"), "w") as f:
        f.write(ask_palette(fd))
    with open(os.path.join(out, "started"), "w") as f:
        f.write("%f\n" % time.time())
    status = run(program, fd, os.path.join(out, "typescript"), os.path.join(out, "typed"))
    with open(os.path.join(out, "settings"), "w") as f:
        f.write("%s\n" % SETTINGS)
    with open(os.path.join(out, "palette_after"), "w") as f:
        f.write(ask_palette(fd))
    with open(os.path.join(out, "status.tmp"), "w") as f:
        f.write("%d\n" % status)
    os.rename(os.path.join(out, "status.tmp"), os.path.join(out, "status"))
    time.sleep(600)


main()
