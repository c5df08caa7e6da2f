#!/usr/bin/env bash
# Builds everything and runs every test through ctest.
#   ./test.sh             Release build in build/
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#                         (LeakSanitizer on)
#   ./test.sh --fuzz[=S]  libFuzzer targets built with clang in build-fuzz/, S seconds each
#                         (default 60); see tests/fuzz/README.md
#   ./test.sh --lint      the Release build in build/, then scripts/lint.sh on it:
#                         clang-format and clang-tidy over every tracked C++ file
#   ./test.sh --package   the Release build in build/, then scripts/package_test.sh on it:
#                         the Debian package checked, installed with dpkg -i (as root),
#                         its zelbrin-check run on its sample, and removed again
#   ./test.sh --windows   zelbrin-check and its suites cross-built with mingw-w64 in
#                         build-windows/, the suites run under Wine, and the .exe's CSV
#                         of examples/ compared byte for byte with the Linux build's
# Installs the Debian packages the build needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"

sanitize=0
lint=0
package=0
windows=0
fuzz_seconds=
for argument in "$@"; do
  case "$argument" in
    --sanitize) sanitize=1 ;;
    --lint) lint=1 ;;
    --package) package=1 ;;
    --windows) windows=1 ;;
    --fuzz) fuzz_seconds=60 ;;
    --fuzz=*) fuzz_seconds=${argument#--fuzz=} ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown option $argument" >&2; exit 2 ;;
  esac
done

if [ -n "$fuzz_seconds" ]; then
  scripts/install_packages.sh --fuzz
  exec tests/fuzz/run.sh "$fuzz_seconds"
fi
if [ "$windows" = 1 ]; then
  exec scripts/windows_test.sh
fi
if [ "$lint" = 1 ]; then
  scripts/install_packages.sh --lint
else
  scripts/install_packages.sh
fi

# Whatever an earlier configure of the same folder chose, test the whole tree.
everything=(-DZELBRIN_BUILD_GUI=ON -DZELBRIN_BUILD_TESTS=ON -DZELBRIN_BUILD_BENCH=ON)
if [ "$sanitize" = 1 ]; then
  build=build-sanitize
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELBRIN_SANITIZE=ON "${everything[@]}"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${everything[@]}"
fi
cmake --build "$build" -j"$(nproc)"
# Linting wants the compile commands and Qt's moc output of the build, not its tests.
if [ "$lint" = 1 ]; then
  exec scripts/lint.sh "$build"
fi
if [ "$package" = 1 ]; then
  exec scripts/package_test.sh "$build" --system
fi
scripts/install_test_tools.sh "$build/test-tools"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
