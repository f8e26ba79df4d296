#!/usr/bin/env bash
# Builds Cardwright for /usr without tests and makes the Debian package with CPack (binaries stripped):
#   build-package/cardwright_<version>_<arch>.deb   (install it with: sudo apt install ./build-package/cardwright_*.deb)
# Depends are worked out by dpkg-shlibdeps from the programs and libraries in the package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${PACKAGE_BUILD_DIR:-build-package}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCW_BUILD_TESTS=OFF -DCW_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j"${JOBS:-2}"
(cd "$BUILD" && cpack -G DEB)
ls -l "$BUILD"/cardwright_*.deb
dpkg-deb -f "$BUILD"/cardwright_*.deb Package Version Architecture Depends
