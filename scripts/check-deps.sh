#!/usr/bin/env bash
# Checks, after a CMake configure, that every Debian package whose files the configure used is installed by
# scripts/install-deps.sh: listed there, or pulled in through the Depends/Pre-Depends of a listed package.
# install-deps.sh installs without Recommends, so a package that is only recommended (or happens to be on
# this machine for another reason) is missing on a fresh one, and the configure fails there.
#
# Usage: scripts/check-deps.sh [--packages FILE] [--verbose] BUILD_DIR
#   --packages FILE  the package list to check against, one a line ('#' starts a comment);
#                    default: what scripts/install-deps.sh --list prints
#   --verbose        also print which package each file was traced to
# Exit status: 0 all covered, 1 a package is missing from the list, 2 usage or environment error.
#
# Files checked:
#   - every file outside the source and build trees that configure read, as CMake records it in
#     CMakeFiles/Makefile.cmake (CMAKE_MAKEFILE_DEPENDS: package config files, find modules, toolchain
#     files; CMake's own modules too, owned by cmake-data, which cmake depends on);
#   - the *.cmake files of every <Package>_DIR cache entry that names a package config directory;
#   - every FILEPATH/PATH cache entry whose value is an existing file: what find_library, find_program
#     and find_file found, the compilers and make. (find_path stores a directory such as /usr/include,
#     which says nothing about the header that was found, so directories are passed over.) Not the binary
#     tools CMake picks to go with the compiler (CMAKE_AR, CMAKE_NM, CMAKE_<LANG>_COMPILER_RANLIB, ...):
#     it takes llvm-ar, ld.lld and the like for clang where they are installed and falls back to binutils,
#     which the compilers depend on, where they are not; either serves.
# Each file is traced to its package with dpkg-query -S, trying the path as given, its real path (for
# /etc/alternatives links such as /usr/bin/c++) and, because Debian 12 merges /bin, /lib and /sbin into
# /usr while dpkg may still record either spelling, the other spelling of each. A file no package owns
# (built or installed by hand) is reported as a note and does not fail the check.
#
# Packages counted as installed: the listed ones, every Essential package (a fresh system has them), and
# everything these reach through Depends and Pre-Depends, walked over dpkg's database of installed
# packages (what apt-cache depends --recurse --installed walks too, in a fraction of its time). The walk
# follows every alternative of an "a | b" dependency and every provider of a virtual package that is
# installed on this machine, where a fresh one gets only one of them: the check is after packages reached
# through nothing at all, and counting every installed alternative keeps it from failing on a choice apt
# makes. Packages that are not installed here are not walked (a listed one is noted).
set -euo pipefail

die() { echo "check-deps: $*" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
list_file=""
verbose=0
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --packages) [ $# -ge 2 ] || die "--packages needs a file"; list_file=$2; shift 2 ;;
    --verbose) verbose=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *) [ -z "$build" ] || die "one build directory only"; build=$1; shift ;;
  esac
done
[ -n "$build" ] || die "usage: check-deps.sh [--packages FILE] [--verbose] BUILD_DIR"
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || die "$cache not found: configure $build first"
command -v dpkg-query >/dev/null || die "dpkg-query not found: this check needs a Debian system"

if [ -n "$list_file" ]; then
  [ -f "$list_file" ] || die "package list $list_file not found"
  list_name=$list_file
  packages=$(sed 's/#.*//' "$list_file" | tr -s '[:blank:]' '\n' | sed '/^$/d')
else
  list_name=scripts/install-deps.sh
  packages=$("$here/install-deps.sh" --list)
fi
[ -n "$packages" ] || die "the package list is empty"

# The trees configure's own files live in; CMake records them in the cache.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -1; }
build_dir=$(cd "$build" && pwd -P)
source_dir=$(cache_value CMAKE_HOME_DIRECTORY)
if [ -d "$source_dir" ]; then source_dir=$(cd "$source_dir" && pwd -P); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the files configure used, one absolute path a line
{
  makefile_deps="$build/CMakeFiles/Makefile.cmake"
  if [ -f "$makefile_deps" ]; then
    awk '/^set\(CMAKE_MAKEFILE_DEPENDS/ { on = 1; next }
         on && /^ *\)/ { exit }
         on { gsub(/^[ \t]*"|"[ \t]*$/, ""); print }' "$makefile_deps" |
      while IFS= read -r f; do
        case "$f" in /*) echo "$f" ;; *) echo "$build_dir/$f" ;; esac
      done
  else
    echo "check-deps: note: no $makefile_deps (not a Makefile build): only the cache's entries are checked" >&2
  fi
  # NAME:TYPE=VALUE; a value may be a ;-list.
  binutils='^CMAKE_(ADDR2LINE|AR|DLLTOOL|LINKER|NM|OBJCOPY|OBJDUMP|RANLIB|READELF|STRIP|[A-Z]+_COMPILER_(AR|RANLIB))$'
  sed -n 's/^\([A-Za-z0-9_.+-]*\):\(FILEPATH\|PATH\)=\(\/.*\)$/\1\t\3/p' "$cache" |
    while IFS=$'\t' read -r name value; do
      [[ "$name" =~ $binutils ]] && continue
      IFS=';' read -r -a items <<<"$value"
      for v in "${items[@]}"; do
        if [ -f "$v" ]; then
          echo "$v"
        elif [ -d "$v" ] && [[ "$name" == *_DIR ]] &&
             compgen -G "$v/*[Cc]onfig.cmake" >/dev/null; then
          compgen -G "$v/*.cmake" || true
        fi
      done
    done
} | sort -u >"$work/used"

# Each file beside its real path, without those of the source and build trees.
tr '\n' '\0' <"$work/used" | xargs -0 -r realpath -m -z -- | tr '\0' '\n' | paste "$work/used" - |
  while IFS=$'\t' read -r f real; do
    [ -e "$real" ] || continue
    case "$real/" in "$build_dir"/*) continue ;; esac
    if [ -n "$source_dir" ]; then case "$real/" in "$source_dir"/*) continue ;; esac; fi
    printf '%s\t%s\n' "$f" "$real"
  done >"$work/files"

# The paths to ask dpkg about, in order: each file as given, its real path, and the merged-/usr spelling
# of each (/usr/lib/x.so and /lib/x.so are one file, and dpkg may record either).
awk -F'\t' '
  function other(p) {
    if (p ~ /^\/usr\/(s?bin|lib|lib32|lib64|libx32)\//) return substr(p, 5)
    if (p ~ /^\/(s?bin|lib|lib32|lib64|libx32)\//) return "/usr" p
    return ""
  }
  {
    c[1] = $1; c[2] = other($1); c[3] = $2; c[4] = other($2)
    for (i = 1; i <= 4; i++) if (c[i] != "" && !seen[$1 "\t" c[i]]++) print $1 "\t" c[i]
  }' "$work/files" >"$work/candidates"

# dpkg-query -S prints "pkg[:arch][, pkg...]: path" for each path it knows (and diversion lines, dropped);
# it exits 1 when some path is unknown, which is expected here.
cut -f2 "$work/candidates" | sort -u | tr '\n' '\0' |
  xargs -0 -r dpkg-query -S 2>/dev/null |
  awk '/^(diversion|local diversion) / { next }
       { i = index($0, ": "); if (i) print substr($0, i + 2) "\t" substr($0, 1, i - 1) }' >"$work/owners" || true

# The first spelling dpkg knows decides each file's owners (bare names, architecture dropped).
awk -F'\t' 'NR == FNR { owners[$1] = $2; next }
            ($1 in done) { next }
            ($2 in owners) { done[$1] = 1; o = owners[$2]; gsub(/:[a-z0-9-]+/, "", o); gsub(/, /, " ", o)
                             print $1 "\t" o; next }
            { tried[$1] = 1 }
            END { for (f in tried) if (!(f in done)) print f "\t" }' \
  "$work/owners" "$work/candidates" | sort >"$work/traced"

# --- the packages a fresh system ends up with: the listed ones, the Essential ones, and all that these
# reach through Depends and Pre-Depends. The installed packages' relations come from dpkg's database in
# one read; apt-cache depends --recurse --installed walks the same relations but takes seconds.
echo "$packages" >"$work/listed"
dpkg-query -W -f='${Package}\t${Status}\t${Essential}\t${Depends}, ${Pre-Depends}\t${Provides}\n' |
  awk -F'\t' '
    # "a (>= 1) | b:any, c" -> the names a b c
    function names(field, out,    n, parts, i) {
      gsub(/\([^)]*\)/, "", field); gsub(/\|/, ",", field); gsub(/:[a-z0-9-]+/, "", field); gsub(/[ \t]/, "", field)
      n = split(field, parts, ",")
      for (i = 1; i <= n; i++) if (parts[i] != "") out[parts[i]] = 1
    }
    NR == FNR { want[$1] = 1; next }
    $2 != "install ok installed" { next }
    {
      installed[$1] = 1
      if ($3 == "yes") want[$1] = 1
      split("", d); names($4, d); for (n in d) deps[$1] = deps[$1] " " n
      split("", v); names($5, v); for (n in v) providers[n] = providers[n] " " $1
    }
    END {
      for (p in want) {
        if (!(p in installed)) {
          printf "check-deps: note: %s is listed but not installed here, so what it depends on is not counted\n", \
                 p > "/dev/stderr"
        }
        queue[++tail] = p; covered[p] = 1
      }
      # Every alternative of "a | b" and every provider of a virtual package counts, when installed.
      for (head = 1; head <= tail; head++) {
        n = split(deps[queue[head]], d, " ")
        for (i = 1; i <= n; i++) {
          split(d[i] " " providers[d[i]], targets, " ")
          for (t in targets) {
            q = targets[t]
            if ((q in installed) && !(q in covered)) { covered[q] = 1; queue[++tail] = q }
          }
        }
      }
      for (p in covered) print p
    }' "$work/listed" - | sort >"$work/covered"

# --- the verdict: per missing package the files it owns, package config files first (those are what
# find_package fails on), at most a few of them.
awk -F'\t' -v verbose="$verbose" -v list="$list_name" -v shown=6 '
  function add(p, f) {
    if (!(p in count)) order[++np] = p
    file[p, ++count[p]] = f
  }
  NR == FNR { covered[$1] = 1; next }
  $2 == "" { unowned[++nu] = $1; next }
  {
    n = split($2, owners, " ")
    ok = 0
    for (i = 1; i <= n; i++) if (owners[i] in covered) ok = 1
    if (verbose) printf "%s -> %s%s\n", $1, $2, ok ? "" : " (not installed by the list)"
    if (!ok) {
      if ($1 ~ /(Config|-config)\.cmake$/) add($2, $1); else later[++nl] = $2 "\t" $1
    }
  }
  END {
    for (i = 1; i <= nl; i++) { split(later[i], pf, "\t"); add(pf[1], pf[2]) }
    for (i = 1; i <= nu; i++)
      printf "check-deps: note: no package owns %s (not checked)\n", unowned[i] > "/dev/stderr"
    if (np == 0) exit 0
    print "check-deps: configure used files of packages that a fresh system does not get from " list ":"
    for (i = 1; i <= np; i++) {
      p = order[i]
      shown_as = p; gsub(/ /, " or ", shown_as)   # a file several packages ship
      printf "  %s, which owns:\n", shown_as
      for (j = 1; j <= count[p] && j <= shown; j++) printf "    %s\n", file[p, j]
      if (count[p] > shown) printf "    and %d more (--verbose lists them)\n", count[p] - shown
    }
    print "These packages are neither in " list " nor pulled in through the Depends of a package listed " \
          "there (install-deps.sh leaves Recommends out): add each to scripts/install-deps.sh."
    exit 1
  }' "$work/covered" "$work/traced"
