#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated KP7 with a demo card and runs the program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2
BIN="$BUILD/bin"

# The demo programmer keeps its card and its port map here; the card stays between runs.
DEMO="$BUILD/demo"
mkdir -p "$DEMO"
CARD="$DEMO/slot-a.card"
# A demo audit-log card filled by three validators; delete it to start again (an empty file is a blank card).
[ -e "$CARD" ] || "$BIN/cardmaker" log --out "$CARD" --records 200 --validators 3 >/dev/null
# A demo dataset file and bezel file for the update pages (page 5's load button opens the data folder;
# these sit beside the demo card).
[ -e "$DEMO/EUR24001.bv1" ] || "$BIN/cardmaker" dataset --out "$DEMO/EUR24001.bv1" >/dev/null
[ -e "$DEMO/bezel.rbz" ] || "$BIN/cardmaker" bezel --out "$DEMO/bezel.rbz" >/dev/null
# Synthetic update-code files (the validator maker's ucd_*.e23 do not ship with the program), so the
# update cards and the SD update file can be made against the simulated KP7.
[ -e "$DEMO/update-codes/ucd_1298.e23" ] || "$BIN/cardmaker" update-codes --out "$DEMO/update-codes" >/dev/null
export CARDWRIGHT_UPDATE_CODES="${CARDWRIGHT_UPDATE_CODES:-$DEMO/update-codes}"
PORTS="$DEMO/ports"
rm -f "$PORTS"

"$BIN/kp7sim" --ports "$PORTS" --port 7 --slot-a "$CARD" </dev/null >"$DEMO/kp7sim.log" 2>&1 &
SIM=$!
trap 'kill "$SIM" 2>/dev/null; wait "$SIM" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s "$PORTS" ] && break
  kill -0 "$SIM" 2>/dev/null || { cat "$DEMO/kp7sim.log"; echo "kp7sim did not start"; exit 1; }
  sleep 0.1
done
[ -s "$PORTS" ] || { echo "kp7sim wrote no port map"; exit 1; }
export VLPLINK_PORTS="$PORTS"
echo "Simulated KP7: $(cat "$PORTS") (card in slot A: $CARD)"

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under Xvfb (xvfb-run)."
  xvfb-run -a "$BIN/cardwright" "$@" || status=$?
else
  "$BIN/cardwright" "$@" || status=$?
fi
exit $status
