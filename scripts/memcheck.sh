#!/usr/bin/env bash
# Runs valgrind memcheck over the card work of cardwright-cli (log upload, import, status, an update
# card written to the card) and over the offscreen program's start-up and card identification, all
# against a simulated KP7. Fails when valgrind finds an invalid access or memory definitely lost.
# Needs a built tree (BUILD_DIR, default build) and valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="$(pwd)/${BUILD_DIR:-build}/bin"
work=$(mktemp -d)
sim=
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT

"$BIN/cardmaker" log --out "$work/card" --records 200 --validators 3 >/dev/null
"$BIN/cardmaker" update-codes --out "$work/codes" >/dev/null
"$BIN/cardmaker" dataset --out "$work/set.bv1" >/dev/null
"$BIN/kp7sim" --ports "$work/ports" --port 7 --slot-a "$work/card" </dev/null >"$work/kp7sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -s "$work/ports" ] && break; sleep 0.1; done
export VLPLINK_PORTS="$work/ports" XDG_DATA_HOME="$work/data" CARDWRIGHT_UPDATE_CODES="$work/codes"

status=0
check() {
  local name=$1
  shift
  if valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
      --log-file="$work/$name.vg" "$@" >"$work/$name.out" 2>&1; then
    echo "ok    $name"
  else
    echo "FAIL  $name"
    cat "$work/$name.vg"
    status=1
  fi
}

check upload "$BIN/cardwright-cli" upload log --out "$work/log.nrc" --csv "$work/log.csv"
check import "$BIN/cardwright-cli" import "$work/log.nrc"
check status "$BIN/cardwright-cli" status
check update-card "$BIN/cardwright-cli" update-card "$work/set.bv1" --interface CCT --pin 12345 --yes
export CARDWRIGHT_AUTOQUIT=8000 QT_QPA_PLATFORM=offscreen
check program "$BIN/cardwright"
exit $status
