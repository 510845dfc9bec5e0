#!/usr/bin/env bash
# Times `ansishot --full --png` against Debian's ansilove on the same 1 MB ANSI-art file, side
# by side in one run: each program renders the whole picture to a PNG, several times; the best
# and median wall times, the speed-up, the PNGs' sizes and each program's peak memory are
# printed, and both PNGs are checked with pngcheck.
# Usage: ansishot_vs_ansilove.sh [ANSISHOT] [RUNS]   (defaults: build/bin/ansishot, 5)
set -euo pipefail
ansishot=${1:-build/bin/ansishot}
runs=${2:-5}
command -v ansilove >/dev/null || { echo "ansilove is not installed (scripts/setup installs it)" >&2; exit 1; }
[ -x "$ansishot" ] || { echo "no ansishot at $ansishot (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1 MB of art as drawing programs save it: rows of 80 cells, a colour change every 8 cells.
python3 - "$work/art.ans" <<'PY'
import sys
rows, n = [], 0
size = 0
while size < 1_000_000:
    row = b""
    for k in range(10):
        c = (n + k) % 8
        row += b"\x1b[%s3%d;4%dm" % (b"0;" if k % 2 else b"1;", c, 7 - c)
        row += bytes(b"\xb0\xb1\xb2\xdb\xdc\xdf"[(n + i) % 6] for i in range(8))
    row += b"\r\n"
    rows.append(row)
    size += len(row)
    n += 1
open(sys.argv[1], "wb").write(b"".join(rows)[:1_000_000])
PY

# time_runs NAME COMMAND...: runs the command $runs times, prints best and median
# milliseconds and sets $best to the best.
time_runs() {
  local name=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=("$(( (end - start) / 1000000 ))")
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  best=$(head -1 <<<"$sorted")
  printf '%-10s best %6d ms   median %6d ms   (%s runs)\n' "$name" \
    "$best" "$(sed -n "$(( (runs + 1) / 2 ))p" <<<"$sorted")" "$runs"
}

# peak_kib COMMAND...: the command's peak resident memory in KiB.
peak_kib() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

echo "1 MB file, $(wc -l <"$work/art.ans") rows, whole picture to PNG, $(nproc) cores:"
time_runs ansishot "$ansishot" "$work/art.ans" --full --png "$work/ansishot.png"
ours=$best
time_runs ansilove ansilove -q -f 80x25 -o "$work/ansilove.png" "$work/art.ans"
theirs=$best
echo "  ansishot is $(python3 -c "print(f'{$theirs / max($ours, 1):.1f}')") times as fast"
echo "  peak memory: ansishot $(peak_kib "$ansishot" "$work/art.ans" --full --png "$work/ansishot.png") KiB," \
  "ansilove $(peak_kib ansilove -q -f 80x25 -o "$work/ansilove.png" "$work/art.ans") KiB"
for png in ansishot ansilove; do
  [ -s "$work/$png.png" ] || { echo "$png wrote no PNG" >&2; exit 1; }
  check=$(command -v pngcheck >/dev/null && pngcheck -q "$work/$png.png" >/dev/null && echo "pngcheck OK" || echo "pngcheck: not checked or failed")
  echo "  $png.png: $(stat -c %s "$work/$png.png") bytes, $(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(26); print("%d x %d, %d-bit" % (struct.unpack(">II", d[16:24]) + (d[24],)))' "$work/$png.png") pixels, $check"
done
