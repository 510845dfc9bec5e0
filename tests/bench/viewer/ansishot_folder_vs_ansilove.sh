#!/usr/bin/env bash
# A folder of art files of typical size (2-60 KB, made from the ansilove examples and the
# bundled samples, each cut and joined differently) to PNGs of the whole pictures:
# `ansishot --out --full` on all cores against ansilove run once per file (one after another,
# and as many at a time as there are cores), side by side: files per second for each, the
# PNGs' total sizes, and ansishot's peak memory for a tenth of the folder and for all of it
# (it should not grow with the folder).
# Usage: ansishot_folder_vs_ansilove.sh [ANSISHOT] [FILES]   (defaults: build/bin/ansishot, 1000)
set -euo pipefail
ansishot=${1:-build/bin/ansishot}
count=${2:-1000}
root=$(cd "$(dirname "$0")/../../.." && pwd)
command -v ansilove >/dev/null || { echo "ansilove is not installed (scripts/setup installs it)" >&2; exit 1; }
[ -x "$ansishot" ] || { echo "no ansishot at $ansishot (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/art" "$work/tenth"
python3 - "$work/art" "$count" "$root/samples" /usr/share/doc/ansilove/examples <<'PY'
import glob, os, random, sys
out, count = sys.argv[1], int(sys.argv[2])
sources = []
for folder in sys.argv[3:]:
    for path in sorted(glob.glob(folder + "/**/*", recursive=True)):
        if path.lower().endswith(".ans"):
            data = open(path, "rb").read()
            sources.append(data.split(b"\x1a")[0])  # the art, without its SAUCE record
rng = random.Random(1)
for i in range(count):
    size = rng.randint(2_000, 60_000)
    art = b""
    while len(art) < size:
        art += b"\x1b[0m" + rng.choice(sources)
    open(os.path.join(out, "art%04d.ans" % i), "wb").write(art[:size])
PY
cp "$work"/art/art00*.ans "$work/tenth/" 2>/dev/null || true
total_kb=$(du -sk "$work/art" | cut -f1)
cores=$(nproc)
echo "$count files, $total_kb KB of art, $cores cores:"

seconds() { python3 -c "print(f'{($2 - $1) / 1e9:.2f}')"; }
rate() { python3 -c "print(f'{$count / max(($2 - $1) / 1e9, 1e-9):.0f}')"; }

start=$(date +%s%N)
"$ansishot" --out "$work/ansishot" --full -j "$cores" "$work/art"
end=$(date +%s%N)
echo "ansishot -j $cores:          $(seconds "$start" "$end") s, $(rate "$start" "$end") files/s"

mkdir -p "$work/ansilove"
start=$(date +%s%N)
for f in "$work"/art/*.ans; do ansilove -q -o "$work/ansilove/$(basename "$f").png" "$f" >/dev/null; done
end=$(date +%s%N)
echo "ansilove, one after another: $(seconds "$start" "$end") s, $(rate "$start" "$end") files/s"

rm -rf "$work/ansilove"; mkdir -p "$work/ansilove"
start=$(date +%s%N)
find "$work/art" -name '*.ans' -print0 |
  xargs -0 -P "$cores" -I{} sh -c 'ansilove -q -o "$1/$(basename "$2").png" "$2" >/dev/null' _ "$work/ansilove" {}
end=$(date +%s%N)
echo "ansilove, $cores at a time:    $(seconds "$start" "$end") s, $(rate "$start" "$end") files/s"

# PNG sizes, for the pictures both programs draw at the same size (they differ where the
# art moves the cursor above the screen or clears it).
python3 - "$work/ansishot/art" "$work/ansilove" <<'PY'
import os, struct, sys
ours_dir, theirs_dir = sys.argv[1:]
def size(path):
    return struct.unpack(">II", open(path, "rb").read(24)[16:24])
same = smaller = ours_total = theirs_total = 0
for name in sorted(os.listdir(theirs_dir)):
    ours, theirs = os.path.join(ours_dir, name), os.path.join(theirs_dir, name)
    if os.path.exists(ours) and size(ours) == size(theirs):
        same += 1
        a, b = os.path.getsize(ours), os.path.getsize(theirs)
        smaller += a <= b
        ours_total += a
        theirs_total += b
print(f"PNGs of the {same} pictures drawn at the same size by both: ansishot's no larger in "
      f"{smaller}; {ours_total} bytes in all against ansilove's {theirs_total}")
PY

peak() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
echo "ansishot peak memory (largest process): $(ls "$work/tenth" | wc -l) files $(peak "$ansishot" --out "$work/p1" --full "$work/tenth") KiB," \
  "$count files $(peak "$ansishot" --out "$work/p2" --full "$work/art") KiB"
