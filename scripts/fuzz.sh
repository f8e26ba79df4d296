#!/usr/bin/env bash
# Builds the fuzz targets with clang/libFuzzer and runs each for a bounded time (seconds, default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-15}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCW_FUZZ=ON -DCW_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2
shopt -s nullglob
targets=("$BUILD"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name (${SECONDS_EACH}s)"
  "$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"$BUILD/$name.log" \
    || { tail -50 "$BUILD/$name.log"; echo "fuzzer $name found a fault"; exit 1; }
done
echo "fuzzers found nothing"
