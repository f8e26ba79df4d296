#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, when they are missing.
# With --list it only prints them, one a line (scripts/check-deps.sh reads them from there).
# The install leaves Recommends out, so every package whose files CMake's configure reads must be here
# or come in through the Depends of one that is: scripts/test.sh checks that after its configure
# (scripts/check-deps.sh). libglu1-mesa-dev is one only FindOpenGL looks for (through Qt6Gui): listed so
# that a fresh machine configures as one that has it.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl1-mesa-dev libglu1-mesa-dev
  libssl-dev valgrind clang libclang-rt-14-dev
  # the record library: SQLite and libpq to build, a PostgreSQL 15 server for its tests
  libsqlite3-dev libpq-dev postgresql
  xvfb xauth x11-apps zint
  # the package test: dpkg-shlibdeps, desktop-file-validate, appstreamcli, man --warnings, lintian
  dpkg-dev desktop-file-utils appstream man-db lintian
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
