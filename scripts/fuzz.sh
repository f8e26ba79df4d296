#!/usr/bin/env bash
# Builds the fuzz targets with clang/libFuzzer (address and undefined-behaviour sanitizers) and runs each.
#
#   scripts/fuzz.sh [SECONDS]          each target for SECONDS (default 15); stops at the first fault
#   scripts/fuzz.sh --long [SECONDS]   each target until 10 million executions or SECONDS (default 600),
#                                      then merges what it found into fuzz/corpus/<target> (-merge=1) and
#                                      prints executions, coverage and corpus size per target
#                                      (FUZZ_RUNS changes the 10 million; FUZZ_JOBS targets run at
#                                      once, one per processor by default)
#
# fuzz/corpus/<target> holds the seed inputs, read-only in the timed mode; new inputs go to
# $FUZZ_BUILD_DIR/corpus/<target>. A fault leaves its input in $FUZZ_BUILD_DIR/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
LONG=0
if [ "${1:-}" = "--long" ]; then
  LONG=1
  shift
fi
SECONDS_EACH=${1:-$([ $LONG = 1 ] && echo 600 || echo 15)}
RUNS=${FUZZ_RUNS:-10000000}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SEEDS=fuzz/corpus
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCW_FUZZ=ON -DCW_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j2 --target fuzzers
shopt -s nullglob
targets=("$BUILD"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
mkdir -p "$BUILD/artifacts"
common=(-rss_limit_mb=2048 -timeout=30 -artifact_prefix="$BUILD/artifacts/")

# The fields of the final figures of a run: executions, cov, ft.
figures() {
  local log=$1 runs cov ft
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  echo "${runs:-?} ${cov:-?} ${ft:-?}"
}

if [ $LONG = 0 ]; then
  for t in "${targets[@]}"; do
    name=$(basename "$t")
    corpus="$BUILD/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "$SEEDS/$name" ] && seeds=("$SEEDS/$name")
    echo "== $name (${SECONDS_EACH}s)"
    "$t" -max_total_time="$SECONDS_EACH" "${common[@]}" -print_final_stats=0 "$corpus" "${seeds[@]}" \
      2>"$BUILD/$name.log" \
      || { tail -50 "$BUILD/$name.log"; echo "fuzzer $name found a fault"; exit 1; }
  done
  echo "fuzzers found nothing"
  exit 0
fi

# One target's long run and merge; its row of the table goes to $BUILD/$name.row.
long_run() {
  local t=$1 name corpus seeds log result runs cov ft merged files bytes
  name=$(basename "$t")
  corpus="$BUILD/corpus/$name"
  seeds="$SEEDS/$name"
  log="$BUILD/$name.long.log"
  mkdir -p "$corpus" "$seeds"
  echo "== $name (up to $RUNS executions or ${SECONDS_EACH}s)"
  result=ok
  "$t" -runs="$RUNS" -max_total_time="$SECONDS_EACH" "${common[@]}" -print_final_stats=1 "$corpus" "$seeds" \
    2>"$log" || { result=FAULT; tail -50 "$log"; }
  read -r runs cov ft < <(figures "$log")
  # The seed folder becomes the smallest set of inputs that reaches every edge either folder reaches
  # (hit counts left out, which keeps it to tens of files); the build folder keeps everything found.
  merged="$BUILD/merged/$name"
  rm -rf "$merged"
  mkdir -p "$merged"
  if "$t" -merge=1 -use_counters=0 "${common[@]}" "$merged" "$seeds" "$corpus" 2>"$BUILD/$name.merge.log"; then
    rm -rf "$seeds"
    mv "$merged" "$seeds"
  else
    echo "merge of $name failed; $seeds left as it was"
    result="$result/merge-failed"
  fi
  files=$(find "$seeds" -type f | wc -l)
  bytes=$(du -sb "$seeds" | cut -f1)
  printf '%-32s %12s %8s %8s %7s %9s %s\n' "$name" "$runs" "$cov" "$ft" "$files" "$bytes" "$result" \
    >"$BUILD/$name.row"
  echo "== $name done: $result"
}

# FUZZ_JOBS targets at a time (default: one per processor); each fuzzer runs on one core.
JOBS=${FUZZ_JOBS:-$(nproc)}
rm -f "$BUILD"/*.row
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  long_run "$t" &
  running=$((running + 1))
done
wait || true

faults=()
echo
printf '%-32s %12s %8s %8s %7s %9s %s\n' target executions cov ft files bytes result
for t in "${targets[@]}"; do
  name=$(basename "$t")
  row="$BUILD/$name.row"
  if [ ! -f "$row" ]; then
    printf '%-32s %s\n' "$name" "no result"
    faults+=("$name")
    continue
  fi
  cat "$row"
  case "$(awk '{print $NF}' "$row")" in
    ok*) ;;
    *) faults+=("$name") ;;
  esac
done
if [ ${#faults[@]} -gt 0 ]; then
  echo "faults in: ${faults[*]} (inputs in $BUILD/artifacts, logs in $BUILD/<target>.long.log)"
  exit 1
fi
echo "fuzzers found nothing"
