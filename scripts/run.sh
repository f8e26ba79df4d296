#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated KP7 with a demo card and runs the program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2
BIN="$BUILD/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under Xvfb (xvfb-run)."
  exec xvfb-run -a "$BIN/cardwright" "$@"
fi
exec "$BIN/cardwright" "$@"
