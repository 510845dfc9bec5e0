#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs each for its share of SECONDS (default 60): the renderer
# from the seeds here and the gallery, the key path from its seeds. Prints a summary line a
# target; the full logs go to build/fuzz-logs/. Usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZULK_FUZZ_BUILD:-$root/build-fuzz}
logs=$root/build/fuzz-logs
mkdir -p "$logs"

echo "fuzz: building the targets in $build (log: $logs/build.log)"
if ! { cmake -S "$root" -B "$build" -DZULK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$build" -j"$(nproc)" --target paint_fuzz keys_fuzz; } >"$logs/build.log" 2>&1; then
  tail -n 20 "$logs/build.log"
  echo "fuzz: the build failed"
  exit 1
fi

share=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# run NAME MAX_LEN SEEDS...: the target for `share` seconds, a line of what it did.
run() {
  local name=$1 max_len=$2
  shift 2
  local log=$logs/$name.log
  mkdir -p "$work/$name"
  if "$build/bin/$name" -max_total_time="$share" -max_len="$max_len" -timeout=20 \
       -print_final_stats=1 -artifact_prefix="$logs/$name-" "$work/$name" "$@" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz: $name: ${runs:-?} runs in ${share} s, no fault (log: $log)"
  else
    echo "fuzz: $name FOUND A FAULT (log: $log); the input is in $logs/$name-*"
    grep -m 5 -E "ERROR|SUMMARY|runtime error|_fuzz:" "$log" || tail -n 20 "$log"
    status=1
  fi
}

paint_seeds=("$root/tests/fuzz/paint_seeds")
[ -d "$root/samples" ] && paint_seeds+=("$root/samples")
run paint_fuzz 16384 "${paint_seeds[@]}"
run keys_fuzz 4096 "$root/tests/fuzz/keys_seeds"
exit $status
