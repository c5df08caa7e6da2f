#!/usr/bin/env bash
# The Windows build, tested on this Linux machine: zelbrin-check.exe and the
# GoogleTest suites cross-built with mingw-w64 into build-windows/, the suites
# run by ctest under Wine (headless, in a Wine prefix of the build's own), and
# zelbrin-check.exe run on examples/, whose reports in every format must
# equal the Linux build's byte for byte. Run through ./test.sh --windows.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh --windows

build=build-windows
linux=build-windows/linux
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

# Wine without a display, its first-start dialogs, or its debug chatter.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZELBRIN_BUILD_TESTS=ON
cmake --build "$build" -j"$jobs" --target zelbrin-check zelbrin_tests
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
wineserver -w

# The end-to-end check: the same sample, the same options, the same bytes.
# zelbrin-check of Linux comes from a build of its own, without the GUI.
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELBRIN_BUILD_GUI=OFF -DZELBRIN_BUILD_TESTS=OFF -DZELBRIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$linux" -j"$jobs" --target zelbrin-check
out="$build/end_to_end"
mkdir -p "$out"
# zelbrin-check of `system` (windows or linux) on examples/, with the options
# that follow; a missing bitmap (exit status 1) is what the sample shows.
check() {
  local program=("../$linux/bin/zelbrin-check")
  [ "$1" = windows ] && program=(wine "../$build/bin/zelbrin-check.exe")
  shift
  (cd examples && "${program[@]}" --settings none.cfg --items item \
    --table 'table\idnum2itemresnametable.txt' "$@") || [ $? -eq 1 ]
}
same() {  # name: the Linux and the Windows file of that name hold the same bytes
  if ! cmp "$out/$1.linux" "$out/$1.windows"; then
    echo "windows_test.sh: zelbrin-check.exe differs from Linux in $1:" >&2
    diff "$out/$1.linux" "$out/$1.windows" | head -20 >&2 || true
    exit 1
  fi
}
# The formats that name absolute paths (the SARIF base, the rename script's
# folder) name the drive that Wine gives this machine's files, Z:, which the
# comparison takes out.
for format in csv text json github markdown junit sarif rename-sh; do
  for options in "" "--orphans" "--missing-only"; do
    name="$format${options:+-${options#--}}"
    for system in linux windows; do
      # shellcheck disable=SC2086  # the options are words
      check "$system" --format "$format" $options >"$out/$name.$system"
    done
    sed -i -e 's|file:///Z:/|file:///|g' -e "s|'Z:/|'/|g" "$out/$name.windows"
    same "$name"
  done
done
# A baseline that either build writes, the other reads.
for system in linux windows; do
  check "$system" --orphans --write-baseline "../$out/baseline.$system" >/dev/null
done
same baseline
check linux --orphans --baseline "../$out/baseline.windows" >"$out/known.linux"
check windows --orphans --baseline "../$out/baseline.linux" >"$out/known.windows"
same known
# The GitHub step summary, which each build appends to the file that
# GITHUB_STEP_SUMMARY names (Wine names this machine's files from Z:).
rm -f "$out/summary.linux" "$out/summary.windows"
GITHUB_STEP_SUMMARY="$PWD/$out/summary.linux" check linux --format github >/dev/null
GITHUB_STEP_SUMMARY="Z:$PWD/$out/summary.windows" check windows --format github >/dev/null
same summary
[ -s "$out/csv.windows" ] || { echo "windows_test.sh: no CSV written" >&2; exit 1; }
echo "windows_test.sh: zelbrin-check.exe writes the Linux build's bytes for examples/ in every format"

ctest --test-dir "$build" --output-on-failure
