#!/usr/bin/env bash
# Makes the .deb packages from a built tree with CPack, checks which package holds which file and what each
# declares (and lintian, where installed), unpacks them all into a temporary root with dpkg-deb -x and runs
# the installed programs from there, so that a broken install layout (a file not installed or in the wrong
# package, a library the programs cannot find, a missing tables.crc) fails the suite.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- the packages: which files each holds, and what each declares
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not make the packages"; }
version=""
mkdir -p "$work/control"
for pkg in libvlplink3 libcardseal1 libvlplink-dev libcardseal-dev cardwright cardwright-sim; do
  deb=$(ls "$work"/out/${pkg}_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || { ls "$work/out"; fail "no ${pkg}_*.deb in the CPack output"; }
  [ "$(dpkg-deb -f "$deb" Package)" = "$pkg" ] || fail "$deb is not package $pkg"
  version=$(dpkg-deb -f "$deb" Version)
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$' | sed "s|^|$pkg |" >>"$work/files"
  dpkg-deb -e "$deb" "$work/control/$pkg"
  for doc in copyright changelog.Debian.gz; do
    grep -qx "$pkg /usr/share/doc/$pkg/$doc" "$work/files" || fail "$pkg lacks /usr/share/doc/$pkg/$doc"
  done
  # The programs run from the runtime packages alone; the C probe builds against the -dev ones too.
  case $pkg in *-dev) dpkg-deb -x "$deb" "$work/devroot" ;; *) dpkg-deb -x "$deb" "$work/root" ;; esac
done
cp -a "$work/root/." "$work/devroot/"
[[ "$version" == *-* ]] || fail "version $version has no Debian revision"
duplicates=$(awk '{ print $2 }' "$work/files" | sort | uniq -d)
[ -z "$duplicates" ] || fail "files in more than one package: $duplicates"
# Each file pattern below must be in exactly the named package.
while read -r pkg pattern; do
  holders=$(PATTERN="$pattern" awk '$2 ~ ENVIRON["PATTERN"] { print $1 }' "$work/files" | sort -u | tr '\n' ' ')
  [ "$holders" = "$pkg " ] || fail "$pattern is in '$holders', not in $pkg"
done <<'TABLE'
libvlplink3 /lib/[^/]*/?libvlplink\.so\.3(\.[0-9.]+)?$
libcardseal1 /lib/[^/]*/?libcardseal\.so\.1(\.[0-9.]+)?$
libvlplink-dev /lib/[^/]*/?libvlplink\.so$
libvlplink-dev /include/vlplink\.h$
libvlplink-dev /pkgconfig/vlplink\.pc$
libcardseal-dev /lib/[^/]*/?libcardseal\.so$
libcardseal-dev /include/cardseal\.h$
libcardseal-dev /pkgconfig/cardseal\.pc$
cardwright /bin/cardwright$
cardwright /bin/cardwright-cli$
cardwright /share/cardwright/tables\.crc$
cardwright /share/applications/cardwright\.desktop$
cardwright /share/metainfo/com\.korvane\.cardwright\.metainfo\.xml$
cardwright /share/icons/hicolor/scalable/apps/cardwright\.svg$
cardwright /share/icons/hicolor/48x48/apps/cardwright\.png$
cardwright /share/icons/hicolor/256x256/apps/cardwright\.png$
cardwright /share/cardwright/udev/70-cardwright-kp7\.rules$
cardwright /share/bash-completion/completions/cardwright-cli$
cardwright /man1/cardwright\.1\.gz$
cardwright /man1/cardwright-cli\.1\.gz$
cardwright-sim /bin/kp7sim$
cardwright-sim /bin/cardmaker$
cardwright-sim /man1/kp7sim\.1\.gz$
cardwright-sim /man1/cardmaker\.1\.gz$
TABLE
# A library package names its soname in shlibs and has ldconfig run by a trigger, not by its scripts;
# the program depends on both libraries by the versions those shlibs give.
depends=$(dpkg-deb -f "$work"/out/cardwright_*.deb Depends)
echo "cardwright Depends: $depends"
for lib in vlplink:3 cardseal:1; do
  name=${lib%%:*} major=${lib##*:} pkg=lib${lib%%:*}${lib##*:}
  shlibs=$(cat "$work/control/$pkg/shlibs" 2>/dev/null || true)
  [[ "$shlibs" =~ ^lib$name\ $major\ $pkg\ \((.*)\)$ ]] || fail "$pkg shlibs: '$shlibs'"
  [[ "$depends" == *"$pkg (${BASH_REMATCH[1]})"* ]] || fail "cardwright does not depend on '$pkg (${BASH_REMATCH[1]})'"
  grep -qx "activate-noawait ldconfig" "$work/control/$pkg/triggers" 2>/dev/null || fail "$pkg has no ldconfig trigger"
  for script in postinst postrm; do
    [ ! -e "$work/control/$pkg/$script" ] || fail "$pkg has a $script: $(cat "$work/control/$pkg/$script")"
  done
  [[ "$(dpkg-deb -f "$work"/out/lib$name-dev_*.deb Depends)" == "$pkg (= $version)" ]] || fail "lib$name-dev Depends"
done
for needed in libc6 libstdc++6 libqt6widgets6; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed (dpkg-shlibdeps did not run?)"
done
if command -v lintian >/dev/null; then
  # A tree configured for another prefix than /usr has lib/ where a Debian system has lib/<triplet>;
  # only scripts/package.sh's tree has the layout that pkg-config needs for cross builds.
  suppress=()
  grep -q '^libvlplink3 /usr/lib/[^/]*-linux-gnu[^/]*/libvlplink' "$work/files" ||
    suppress=(--suppress-tags pkg-config-unavailable-for-cross-compilation)
  lintian --fail-on error,warning "${suppress[@]}" "$work"/out/*.deb >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian"; }
fi

usr="$work/devroot/usr"
libdir=$(dirname "$(find "$usr" -name 'libvlplink.so.3' | head -1)")
[ -d "$libdir" ] || fail "libvlplink.so.3 is not in the packages"
for lib in vlplink:3 cardseal:1; do
  name=${lib%%:*} major=${lib##*:}
  [ -L "$libdir/lib$name.so" ] || fail "lib$name.so (the link to build against) is not in the packages"
  soname=$(objdump -p "$libdir/lib$name.so" | awk '$1 == "SONAME" { print $2 }')
  [ "$soname" = "lib$name.so.$major" ] || fail "lib$name.so has SONAME '$soname', not lib$name.so.$major"
done

# --- files checked by their own tools
desktop-file-validate "$usr/share/applications/cardwright.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/com.korvane.cardwright.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; fail "AppStream metainfo"; }
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || echo "man failed")
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# --- the headers and libraries through pkg-config, from C
cat >"$work/probe.c" <<'C'
#include <cardseal.h>
#include <stdio.h>
#include <vlplink.h>
int main(void)
{
    uint8_t version = 0, revision = 0, block[16] = {0};
    GetVLPDLLVersion(&version, &revision);
    printf("%d.%d %d\n", version, revision, (int)CreateCardNumber(block));
    return 0;
}
C
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/probe" "$work/probe.c" $(pkg-config --cflags --libs vlplink cardseal) || fail "no C program builds with pkg-config"
probe=$(LD_LIBRARY_PATH="$libdir" "$work/probe")
[ "$probe" = "3.27 1" ] || fail "the C probe printed '$probe', not '3.27 1'"

# --- the installed programs, from the unpacked runtime packages only
usr="$work/root/usr"
export XDG_DATA_HOME="$work/data" HOME="$work/home"
unset LD_LIBRARY_PATH
mkdir -p "$HOME"
"$usr/bin/cardwright-cli" --help | grep -q "udev-rule" || fail "cardwright-cli --help"
"$usr/bin/cardwright-cli" --version | grep -q "^cardwright-cli [0-9]" || fail "cardwright-cli --version"
"$usr/bin/cardwright" --version | grep -q "^cardwright [0-9]" || fail "cardwright --version"
"$usr/bin/cardmaker" log --out "$work/card" --records 20 --validators 1 >/dev/null || fail "cardmaker"
# kp7sim reads its commands from a FIFO held open here; "status" counts the commands it has received.
mkfifo "$work/sim.in"
exec 3<>"$work/sim.in"
"$usr/bin/kp7sim" --ports "$work/ports" --port 7 --slot-a "$work/card" <"$work/sim.in" >"$work/kp7sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -s "$work/ports" ] && break; sleep 0.1; done
[ -s "$work/ports" ] || { cat "$work/kp7sim.log"; fail "the installed kp7sim wrote no port map"; }
received() {
  local before
  before=$(grep -c "commands" "$work/kp7sim.log" || true)
  echo status >&3
  for _ in $(seq 50); do
    [ "$(grep -c "commands" "$work/kp7sim.log" || true)" -gt "$before" ] && break
    sleep 0.1
  done
  grep "commands" "$work/kp7sim.log" | tail -1 | sed 's/.*commands //'
}
export VLPLINK_PORTS="$work/ports"
ports=$("$usr/bin/cardwright-cli" ports) || fail "cardwright-cli ports"
[[ "$ports" == *"Programmer port: COM7"* ]] || fail "cardwright-cli ports printed: $ports"
# status binds libvlplink.so.3 with dlopen, as the window does.
status=$("$usr/bin/cardwright-cli" status 2>&1) || fail "cardwright-cli status: $status"
[[ "$status" != *"could not be loaded"* ]] || fail "cardwright-cli status: $status"
echo "$status"
# An SD update file needs tables.crc, found in share/cardwright of the prefix.
"$usr/bin/cardmaker" dataset --out "$work/EUR24001.bv1" >/dev/null
"$usr/bin/cardmaker" update-codes --out "$work/update-codes" >/dev/null
CARDWRIGHT_UPDATE_CODES="$work/update-codes" "$usr/bin/cardwright-cli" sd-update "$work/EUR24001.bv1" --out-dir "$work/sd" ||
  fail "cardwright-cli sd-update (tables.crc not found in the prefix?)"

# The window: it must start, reach the simulated KP7 through the libvlplink.so.3 it loads, and close. A
# message box at start-up (a library or tables.crc not found) would keep it from polling.
before=$(received)
QT_QPA_PLATFORM=offscreen CARDWRIGHT_AUTOQUIT=1500 timeout 60 "$usr/bin/cardwright" >"$work/gui.log" 2>&1 ||
  { cat "$work/gui.log"; fail "the installed program did not start and close"; }
after=$(received)
[ "$after" -gt "$before" ] || { cat "$work/gui.log"; fail "the installed program sent the KP7 nothing ($before, then $after commands)"; }
[ -d "$XDG_DATA_HOME/CardwrightData" ] || fail "the program made no data folder in \$XDG_DATA_HOME"
echo "package test passed: $(ls "$work/out")"
