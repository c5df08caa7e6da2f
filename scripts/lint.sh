#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format and .clang-tidy.
#   scripts/lint.sh [BUILD_DIR]   BUILD_DIR (default build) must be configured and
#                                 built, so that its compile_commands.json and Qt's
#                                 moc output exist; ./test.sh --lint does both
# clang-format runs in check mode on every tracked .cpp and .h file; clang-tidy
# on every tracked .cpp file, with the headers of ours that it includes. Exits
# non-zero on any finding and names the files that have one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint.sh: no $build/compile_commands.json: configure and build $build first" >&2
  exit 2
fi
build=$(cd "$build" && pwd)

mapfile -t -d '' cxx_files < <(git ls-files -z -- '*.cpp' '*.h')
mapfile -t -d '' cpp_files < <(git ls-files -z -- '*.cpp')

failed=0

echo "=== lint.sh: clang-format, ${#cxx_files[@]} files"
unformatted=()
for file in "${cxx_files[@]}"; do
  if ! report=$(clang-format --dry-run -Werror "$file" 2>&1); then
    places=$(grep -c 'code should be clang-formatted' <<<"$report" || true)
    unformatted+=("$file: $places to change")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  failed=1
  echo "lint.sh: ${#unformatted[@]} files differ from .clang-format (clang-format -i FILE fixes them):"
  printf '  %s\n' "${unformatted[@]}"
fi

# The files that the build compiles go through run-clang-tidy; the others (the
# fuzz entry points, built only with ZELBRIN_FUZZ) through clang-tidy itself,
# which borrows the compile command of their nearest neighbour in the database.
mapfile -t compiled < <(python3 -c '
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    print(os.path.normpath(os.path.join(entry["directory"], entry["file"])))
' "$build/compile_commands.json")
declare -A in_database=()
for file in "${compiled[@]}"; do in_database[$file]=1; done
patterns=()
others=()
for file in "${cpp_files[@]}"; do
  # The Windows half builds only with the mingw-w64 toolchain: no compile
  # command here fits it, so clang-format alone checks it.
  case "$file" in */windows/*|*_windows.cpp) continue ;; esac
  if [ -n "${in_database[$root/$file]:-}" ]; then
    patterns+=("^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$root/$file")\$")
  else
    others+=("$file")
  fi
done

echo "=== lint.sh: clang-tidy, ${#cpp_files[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
tidy_status=0
if [ ${#patterns[@]} -gt 0 ]; then
  run-clang-tidy -p "$build" -quiet -j "$(nproc)" "${patterns[@]}" >>"$log" 2>&1 || tidy_status=$?
fi
for file in "${others[@]}"; do
  { echo "clang-tidy -p $build -quiet $root/$file"; clang-tidy -p "$build" -quiet "$file"; } >>"$log" 2>&1 ||
    tidy_status=$?
done
# run-clang-tidy colours its output whatever it writes to.
sed -i -E 's/\x1b\[[0-9;]*m//g; /^[0-9]+ warnings? generated\.$/d' "$log"

# A header's finding comes once from every file that includes it.
mapfile -t findings < <(grep -E '^[^ :]+:[0-9]+:[0-9]+: (warning|error): ' "$log" | LC_ALL=C sort -u)
if [ ${#findings[@]} -gt 0 ] || [ "$tidy_status" -ne 0 ]; then
  failed=1
  grep -v -E '^(clang-tidy|clang-tidy-[0-9]+) ' "$log" || true
  echo "lint.sh: ${#findings[@]} clang-tidy findings, by file:"
  printf '%s\n' "${findings[@]}" | cut -d: -f1 | sed "s|^$root/||" | LC_ALL=C sort | uniq -c |
    sed 's/^ */  /'
  if [ "$tidy_status" -ne 0 ]; then echo "lint.sh: clang-tidy itself failed (exit $tidy_status)"; fi
fi

if [ "$failed" -ne 0 ]; then
  echo "=== lint.sh: failed"
  exit 1
fi
echo "=== lint.sh: clean"
