#!/usr/bin/env bash
# Builds the renderer's fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of its own, and runs it for SECONDS (default 60) from the seeds here and
# the gallery. Usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZULK_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" -DZULK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" --target paint_fuzz >/dev/null

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
seeds=("$root/tests/fuzz/paint_seeds")
[ -d "$root/samples" ] && seeds+=("$root/samples")
"$build/bin/paint_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=20 \
  -print_final_stats=1 "$corpus" "${seeds[@]}"
