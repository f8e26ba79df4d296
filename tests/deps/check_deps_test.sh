#!/usr/bin/env bash
# scripts/check-deps.sh, run on this build and on a small fixture build, against package lists with and
# without the packages whose files the configure used.
# Usage: check_deps_test.sh SOURCE_DIR BUILD_DIR CMAKE_COMMAND CMAKE_ROOT
# Exits 77 (skipped) where there is no dpkg.
set -uo pipefail
src=$1 build=$2 cmake_command=$3 cmake_root=$4
check="$src/scripts/check-deps.sh"
command -v dpkg-query >/dev/null || { echo "no dpkg-query: not a Debian system, nothing to check"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 failures_before=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

# --- the fixture build: a cache and a configure record naming files of known kinds
fx=$work/fixture
mkdir -p "$fx/src" "$fx/build/CMakeFiles" "$fx/other/cfg"
touch "$fx/src/CMakeLists.txt" "$fx/src/gen.sh" "$fx/other/local-tool" "$fx/other/cfg/FakeConfig.cmake" \
      "$fx/other/cfg/FakeTargets.cmake"
ln -s "$cmake_command" "$fx/other/cmake-link"
ln -s "$cmake_command" "$fx/other/nm-link"
find_module="$cmake_root/Modules/FindGTest.cmake"
sed=$(command -v sed)   # sed is Essential: installed everywhere, listed or not
# libc.so.6 under the spelling dpkg does not record (/usr/lib vs /lib): one file on a merged-/usr system.
libc=$(dpkg-query -L libc6 2>/dev/null | grep '/libc\.so\.6$' | head -1)
case "$libc" in /usr/*) libc_other=${libc#/usr} ;; *) libc_other=/usr$libc ;; esac
{
  echo "CMAKE_HOME_DIRECTORY:INTERNAL=$fx/src"
  echo "CMAKE_CACHEFILE_DIR:INTERNAL=$fx/build"
  echo "TOOL_LINK:FILEPATH=$fx/other/cmake-link"
  echo "SED_EXECUTABLE:FILEPATH=$sed"
  echo "CMAKE_NM:FILEPATH=$fx/other/nm-link"   # CMake's pick among binary tools: not checked
  echo "LOCAL_TOOL:FILEPATH=$fx/other/local-tool"
  echo "GEN_SCRIPT:FILEPATH=$fx/src/gen.sh"
  echo "Fake_DIR:PATH=$fx/other/cfg"
  echo "SOME_INCLUDE_DIR:PATH=/usr/include"
  echo "MISSING_LIBRARY:FILEPATH=MISSING_LIBRARY-NOTFOUND"
  [ -e "$libc_other" ] && echo "C_LIBRARY:FILEPATH=$libc_other"
} >"$fx/build/CMakeCache.txt"
printf 'set(CMAKE_MAKEFILE_DEPENDS\n  "CMakeCache.txt"\n  "%s"\n  "%s"\n  )\n' \
  "$fx/src/CMakeLists.txt" "$find_module" >"$fx/build/CMakeFiles/Makefile.cmake"

# run_case NAME BUILD LIST NEEDS STATUS FLAGGED PATTERNS
#   LIST     real, real-PKG (the real list without PKG), or =PKG... (exactly these)
#   NEEDS    a cache entry the case is about; without it in BUILD's cache the case is skipped
#   FLAGGED  the packages the check must name as missing, exactly ("-": none)
#   PATTERNS ;-separated strings the output must hold; with a leading ! it must not hold them, with a
#            leading ~ a line must match them as an extended regular expression
run_case() {
  case_name=$1
  local dir=$2 list=$3 needs=$4 status=$5 flagged=$6 patterns=$7
  if [ "$needs" != - ] && ! grep -q "^$needs:[A-Z]*=/" "$dir/CMakeCache.txt"; then
    echo "skip [$case_name]: $dir was configured without $needs"
    return
  fi
  case "$list" in
    real) "$src/scripts/install-deps.sh" --list ;;
    real-*) "$src/scripts/install-deps.sh" --list | grep -vx "${list#real-}" ;;
    =*) echo "${list#=}" | tr ' ' '\n' ;;
  esac >"$work/list"
  local out got
  out=$("$check" --verbose --packages "$work/list" "$dir" 2>&1)
  got=$?
  [ "$got" = "$status" ] || fail "exit status $got, expected $status"
  local named
  named=$(sed -n 's/^  \([^ ]*\), which owns:$/\1/p' <<<"$out" | sort | tr '\n' ' ')
  [ "${named% }" = "$(tr ' ' '\n' <<<"${flagged#-}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')" ] ||
    fail "named as missing: '${named% }', expected '${flagged#-}'"
  local IFS=';' p
  for p in $patterns; do
    case "$p" in
      !*) ! grep -qF -- "${p:1}" <<<"$out" || fail "output holds '${p:1}'" ;;
      '~'*) grep -qE -- "${p:1}" <<<"$out" || fail "no output line matches '${p:1}'" ;;
      *) grep -qF -- "$p" <<<"$out" || fail "output lacks '$p'" ;;
    esac
  done
  # On a failure, the check's output without the --verbose lines of files whose package is installed.
  [ "$failures" -eq "$failures_before" ] || grep -v ' -> [^()]*$' <<<"$out"
  failures_before=$failures
}

libc_line="$libc_other -> libc6"
[ -e "$libc_other" ] || libc_line="$find_module"   # not a merged-/usr system: nothing more to look for
while IFS='|' read -r name dir list needs status flagged patterns; do
  run_case "$name" "$dir" "$list" "$needs" "$status" "$flagged" "$patterns"
done <<TABLE
fixture, listed|$fx/build|=cmake|-|0|-|$fx/other/cmake-link -> cmake;$sed -> sed;$find_module -> cmake-data;$libc_line;no package owns $fx/other/local-tool;no package owns $fx/other/cfg/FakeConfig.cmake;no package owns $fx/other/cfg/FakeTargets.cmake;!$fx/src;!$fx/build;!/usr/include;!NOTFOUND;!nm-link
fixture, unlisted|$fx/build|=dpkg|-|1|cmake cmake-data|~^    $fx/other/cmake-link\$;~^    $find_module\$;!nm-link;add each to scripts/install-deps.sh
the real list|$build|real|-|0|-|-> cmake-data
the real list, without libqt6opengl6-dev|$build|real-libqt6opengl6-dev|Qt6OpenGL_DIR|1|libqt6opengl6-dev|~^    /.*/cmake/Qt6OpenGL/Qt6OpenGLConfig\.cmake\$;add each to scripts/install-deps.sh
the real list, without libgtest-dev (libgmock-dev depends on it)|$build|real-libgtest-dev|GTest_DIR|0|-|GTestConfig.cmake -> libgtest-dev
the real list, without valgrind (a find_program result)|$build|real-valgrind|CW_VALGRIND|1|valgrind|~^    /usr/bin/valgrind\$
TABLE

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all cases passed"
