#!/usr/bin/env bash
# Checks the Debian packages on a clean Debian 12 system: a minimal system made with debootstrap (kept in
# a cache between runs), into which the packages are installed with apt, once without and once with
# Recommends, each time into a fresh copy of that system. Inside it, as an ordinary user:
# cardwright-cli --version, kp7sim with a card from cardmaker, an upload with the CLI and its CSV
# export, the program under Xvfb with a screenshot; then a small C program built against the -dev
# packages with pkg-config; then the packages are purged and nothing of them may be left.
# Run by hand (root or sudo; a few minutes and the package mirror), not by CI:
#   scripts/package-check.sh [DIR_WITH_DEBS]     (default build-package/; scripts/package.sh makes the
#                                                 packages there first when it has none)
# Environment: DEBIAN_MIRROR (default: the Debian mirror of this machine's apt sources),
#   PACKAGE_CHECK_CACHE (default /var/cache/cardwright-package-check), PACKAGE_CHECK_OUT (where the
#   screenshots and logs go; default DIR_WITH_DEBS/package-check).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_MIRROR,PACKAGE_CHECK_CACHE,PACKAGE_CHECK_OUT "$0" "$@"
fi
PACKAGES=(libvlplink3 libcardseal1 libvlplink-dev libcardseal-dev cardwright cardwright-sim)
if [ -z "${1:-}" ] && ! ls build-package/cardwright_*.deb >/dev/null 2>&1; then
  PACKAGE_BUILD_DIR=build-package scripts/package.sh
fi
debs=$(cd "${1:-build-package}" && pwd)
for pkg in "${PACKAGES[@]}"; do
  ls "$debs"/"${pkg}"_*.deb >/dev/null 2>&1 || { echo "package-check: no ${pkg}_*.deb in $debs (run scripts/package.sh)" >&2; exit 2; }
done
cache=${PACKAGE_CHECK_CACHE:-/var/cache/cardwright-package-check}
out=${PACKAGE_CHECK_OUT:-$debs/package-check}
mkdir -p "$cache/archives/partial" "$out"
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

mirror=${DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
           grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v security | head -1 | tr -d ' ' || true)
  mirror=${mirror:-http://deb.debian.org/debian}
fi

# --- the minimal Debian 12 system, made once
base="$cache/bookworm-minbase.tar"
if [ ! -s "$base" ]; then
  echo "package-check: making a minimal Debian 12 system from $mirror (once; kept in $base)"
  tree=$(mktemp -d "$cache/debootstrap.XXXXXX")
  debootstrap --variant=minbase bookworm "$tree" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -20 "$out/debootstrap.log"; rm -rf --one-file-system "$tree"; exit 1; }
  tar -C "$tree" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$tree"
fi

# --- what runs inside the system, as root; $1 is "recommends" or "no-recommends"
cat >"$out/inside.sh" <<'INSIDE'
#!/bin/bash
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
PACKAGES=(libvlplink3 libcardseal1 libvlplink-dev libcardseal-dev cardwright cardwright-sim)
fail() { echo "FAIL ($mode): $*" >&2; exit 1; }
mode=$1
recommends=--no-install-recommends
[ "$mode" = recommends ] && recommends=--install-recommends
apt-get update -qq
apt-get install -y -qq $recommends /check/debs/*.deb >/check/out/apt-install.log 2>&1 ||
  { tail -30 /check/out/apt-install.log; fail "apt could not install the packages"; }
for pkg in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" | grep -q "install ok installed" || fail "$pkg is not installed"
done
# The cache is read whole first: grep -q stopping early would fail the pipe under pipefail.
cache=$(ldconfig -p)
grep -q 'libvlplink.so.3 ' <<<"$cache" || fail "the ldconfig trigger did not list libvlplink.so.3"
grep -q 'libcardseal.so.1 ' <<<"$cache" || fail "the ldconfig trigger did not list libcardseal.so.1"
version=$(cardwright-cli --version) || fail "cardwright-cli --version"
echo "$version"
grep -q '^cardwright-cli [0-9]' <<<"$version" || fail "cardwright-cli --version printed '$version'"

# An ordinary user runs the simulated programmer with a card from cardmaker and uploads it.
useradd -m tech
cat >/home/tech/upload.sh <<'USER'
#!/bin/bash
set -euo pipefail
cd ~
cardmaker log --out card.bin --records 40 --validators 2 >/dev/null
mkfifo sim.in
exec 3<>sim.in
kp7sim --ports kp7.ports --port 7 --slot-a card.bin <sim.in >kp7sim.log 2>&1 &
sim=$!
trap 'echo quit >&3; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s kp7.ports ] && break; sleep 0.1; done
[ -s kp7.ports ] || { cat kp7sim.log; echo "kp7sim wrote no port map"; exit 1; }
export VLPLINK_PORTS=~/kp7.ports
cardwright-cli status
cardwright-cli upload log --out upload.nrc --csv upload.csv
cardwright-cli log-csv upload.nrc again.csv
[ "$(wc -l <upload.csv)" -gt 40 ] || { cat upload.csv; echo "the CSV holds fewer than 40 records"; exit 1; }
cmp upload.csv again.csv
ls ~/.local/share/CardwrightData/uploads/*.nrc
USER
chmod 755 /home/tech/upload.sh
runuser -u tech -- env HOME=/home/tech /home/tech/upload.sh >/check/out/upload.log 2>&1 ||
  { cat /check/out/upload.log; fail "upload and CSV export as an ordinary user"; }
cp /home/tech/upload.csv /check/out/upload.csv

# The program under Xvfb, with a screenshot of its window. The tools come after the packages, so that
# the checks above ran on what the packages' own dependencies brought in.
apt-get install -y -qq --no-install-recommends xvfb xauth x11-apps x11-utils netpbm gcc libc6-dev pkg-config \
  >/check/out/apt-tools.log 2>&1 || { tail -30 /check/out/apt-tools.log; fail "apt could not install the tools"; }
cat >/home/tech/window.sh <<'USER'
#!/bin/bash
set -euo pipefail
cd ~
Xvfb :7 -screen 0 1280x900x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb=$!
trap 'echo quit >&3 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
export DISPLAY=:7 VLPLINK_PORTS=~/kp7.ports
exec 3<>sim.in
kp7sim --ports kp7.ports --port 7 --slot-a card.bin <sim.in >>kp7sim.log 2>&1 &
for _ in $(seq 50); do [ -s kp7.ports ] && break; sleep 0.1; done
CARDWRIGHT_AUTOQUIT=20000 cardwright >window.log 2>&1 &
program=$!
shown=""
for _ in $(seq 150); do
  windows=$(xwininfo -root -tree 2>/dev/null || true)
  if grep -q '"Korvane Ltd  *Cardwright' <<<"$windows"; then shown=yes; break; fi
  sleep 0.1
done
[ -n "$shown" ] || { cat window.log; echo "no Cardwright window appeared"; exit 1; }
sleep 2
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >window.png
kill -0 $program || { cat window.log; echo "the program stopped by itself"; exit 1; }
wait $program || { cat window.log; echo "the program did not close cleanly"; exit 1; }
USER
chmod 755 /home/tech/window.sh
runuser -u tech -- env HOME=/home/tech /home/tech/window.sh >/check/out/window.log 2>&1 ||
  { cat /check/out/window.log; fail "the program under Xvfb"; }
cp /home/tech/window.png /check/out/window.png
[ "$(stat -c %s /check/out/window.png)" -gt 1000 ] || fail "the screenshot is empty"

# A small C program against the -dev packages, found through pkg-config.
cat >/tmp/probe.c <<'C'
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
# shellcheck disable=SC2046
gcc -o /tmp/probe /tmp/probe.c $(pkg-config --cflags --libs vlplink cardseal) || fail "the C program did not build"
[ "$(/tmp/probe)" = "3.27 1" ] || fail "the C program printed '$(/tmp/probe)'"

# Purge: no package, file, folder or ldconfig entry of them is left.
apt-get purge -y -qq "${PACKAGES[@]}" >/check/out/apt-purge.log 2>&1 || { cat /check/out/apt-purge.log; fail "apt purge"; }
apt-get autoremove --purge -y -qq >>/check/out/apt-purge.log 2>&1
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "$pkg is left as '$status'"
done
left=""
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  left+=" $path"
done </check/contents
[ -z "$left" ] || fail "left after purging:$left"
cache=$(ldconfig -p)
! grep -q 'libvlplink\|libcardseal' <<<"$cache" || fail "ldconfig still lists the libraries"
echo "inside ($mode): passed"
INSIDE

# Every path the packages hold, for the check after purging.
for deb in "$debs"/*.deb; do dpkg-deb -c "$deb"; done | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' |
  grep -v '^$' | sort -u >"$out/contents"

run() {
  local mode=$1 root
  root=$(mktemp -d "$cache/root.XXXXXX")
  tar -C "$root" -xpf "$base"
  chmod 755 "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/check/debs" "$root/check/out" "$out/$mode"
  for pkg in "${PACKAGES[@]}"; do cp "$debs"/"${pkg}"_*.deb "$root/check/debs/"; done
  cp "$out/inside.sh" "$out/contents" "$root/check/"
  # The mounts live in a mount namespace of their own, so they end with it whatever happens inside.
  local rc=0
  # shellcheck disable=SC2016
  unshare --mount --propagation private -- bash -c '
    set -e
    root=$1 archives=$2 out=$3
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t tmpfs tmpfs "$root/tmp"
    chmod 1777 "$root/tmp"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    mount --bind "$out" "$root/check/out"
    chroot "$root" /bin/bash /check/inside.sh "$4"
  ' _ "$root" "$cache/archives" "$out/$mode" "$mode" || rc=$?
  if grep -q " ${root}[/ ]" /proc/mounts; then
    echo "package-check: $root is still mounted; not removing it" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  return $rc
}

for mode in no-recommends recommends; do
  echo "package-check: installing with apt ($mode)"
  run "$mode"
done
echo "package-check passed: screenshots and logs in $out"
