#!/usr/bin/env bash
# ansishot's peak memory against the size of the picture: `--full --png` on 1, 4 and 16 MB of
# art and on 0.3 MB of bare line ends (100,000 rows, a picture 1.6 million pixel rows tall),
# each checked with pngcheck. The peak should stay flat: rows go into the PNG as they scroll
# off the screen.
# Usage: ansishot_memory.sh [ANSISHOT]   (default: build/bin/ansishot)
set -euo pipefail
ansishot=${1:-build/bin/ansishot}
[ -x "$ansishot" ] || { echo "no ansishot at $ansishot (build it first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
row_n, rows = 0, []
while sum(map(len, rows)) < 1_000_000:
    row = b""
    for k in range(10):
        c = (row_n + k) % 8
        row += b"\x1b[%s3%d;4%dm" % (b"0;" if k % 2 else b"1;", c, 7 - c)
        row += bytes(b"\xb0\xb1\xb2\xdb\xdc\xdf"[(row_n + i) % 6] for i in range(8))
    rows.append(row + b"\r\n")
    row_n += 1
art = b"".join(rows)
for mb in (1, 4, 16):
    open(f"{work}/art{mb}.ans", "wb").write(art * mb)
open(f"{work}/lines.ans", "wb").write(b"x\r\n" * 100_000)
PY

for f in art1 art4 art16 lines; do
  result=$(python3 -c 'import resource, subprocess, sys, time
start = time.time()
subprocess.run(sys.argv[1:], check=True)
print("%.2f s, peak %d KiB" % (time.time() - start, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))' \
    "$ansishot" "$work/$f.ans" --full --png "$work/$f.png")
  size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%d x %d" % struct.unpack(">II", d[16:24]))' "$work/$f.png")
  check=$(command -v pngcheck >/dev/null && pngcheck -q "$work/$f.png" >/dev/null && echo "pngcheck OK" || echo "pngcheck: not checked or failed")
  printf '%-6s %5d KB of art -> %s pixels: %s, %s\n' "$f" "$(( $(stat -c %s "$work/$f.ans") / 1024 ))" "$size" "$result" "$check"
done
