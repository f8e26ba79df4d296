#!/usr/bin/env bash
# The fault soak: card-station work against the simulated KP7 while faults are switched on at random.
# Runs for the given minutes (default 5) and fails on any broken invariant. SOAK_SEED replays a run;
# without it a fresh seed is drawn and printed.
set -euo pipefail
cd "$(dirname "$0")/.."
MINUTES=${1:-5}
BUILD=${BUILD_DIR:-build}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j2 --target cardwright-soak vlplink cardseal
seed=()
if [ -n "${SOAK_SEED:-}" ]; then
  seed=(--seed "$SOAK_SEED")
fi
exec "$BUILD/bin/cardwright-soak" --seconds "$((MINUTES * 60))" "${seed[@]}"
