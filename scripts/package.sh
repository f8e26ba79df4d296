#!/usr/bin/env bash
# Builds Cardwright for /usr without tests and makes its Debian packages with CPack (binaries stripped),
# in build-package/ (PACKAGE_BUILD_DIR):
#   libvlplink3, libcardseal1          the shared libraries
#   libvlplink-dev, libcardseal-dev    headers, .so links and pkg-config files
#   cardwright                         the program, cardwright-cli, desktop entry, manual pages, ...
#   cardwright-sim                     kp7sim and cardmaker
# Install them with: sudo apt install ./build-package/*.deb
# Depends are worked out by dpkg-shlibdeps; the Maintainer field comes from -DCW_DEB_MAINTAINER="Name <address>"
# (pass CMake options through CMAKE_ARGS). lintian checks every package when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${PACKAGE_BUILD_DIR:-build-package}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCW_BUILD_TESTS=OFF -DCW_BUILD_BENCH=OFF "${launcher[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD" -j"${JOBS:-2}"
rm -f "$BUILD"/*.deb
(cd "$BUILD" && cpack -G DEB)
for deb in "$BUILD"/*.deb; do
  echo "== $(basename "$deb")"
  dpkg-deb -f "$deb" Package Version Architecture Depends
done
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$BUILD"/*.deb
  echo "lintian: no errors or warnings"
fi
