#!/usr/bin/env bash
# The Windows build, tested on this Linux machine: zelbrin-check.exe and the
# GoogleTest suites cross-built with mingw-w64 into build-windows/, the suites
# run by ctest under Wine (headless, in a Wine prefix of the build's own), and
# zelbrin-check.exe run on examples/, whose CSV must equal the Linux build's
# byte for byte. Run through ./test.sh --windows.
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
for format in csv text json; do
  for options in "" "--orphans" "--missing-only"; do
    name="$format${options:+-${options#--}}"
    # shellcheck disable=SC2086  # the options are words
    (cd examples && wine "../$build/bin/zelbrin-check.exe" --settings none.cfg --items item \
      --table 'table\idnum2itemresnametable.txt' --format "$format" $options) \
      >"$out/$name.windows" || [ $? -eq 1 ]
    # shellcheck disable=SC2086
    (cd examples && "../$linux/bin/zelbrin-check" --settings none.cfg --items item \
      --table 'table\idnum2itemresnametable.txt' --format "$format" $options) \
      >"$out/$name.linux" || [ $? -eq 1 ]
    if ! cmp "$out/$name.linux" "$out/$name.windows"; then
      echo "windows_test.sh: zelbrin-check.exe --format $format $options differs from Linux:" >&2
      diff "$out/$name.linux" "$out/$name.windows" | head -20 >&2 || true
      exit 1
    fi
  done
done
[ -s "$out/csv.windows" ] || { echo "windows_test.sh: no CSV written" >&2; exit 1; }
echo "windows_test.sh: zelbrin-check.exe writes the Linux build's bytes for examples/"

ctest --test-dir "$build" --output-on-failure
