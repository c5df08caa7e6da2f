#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one.
#   tests/fuzz/run.sh [SECONDS] [TARGET...]
# SECONDS per target (default 60); TARGET is item_table, settings, baseline or bitmap
# (default: all). Exits non-zero when a target finds an input that crashes it or breaks
# one of its properties; that input is kept in build-fuzz/artifacts/TARGET/.
# The corpus grown by a run stays in build-fuzz/corpus/TARGET/ for the next.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in
  ''|*[!0-9]*) echo "run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
all_targets=(item_table settings baseline bitmap)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# The seeds of each target: the sample data, hand-made cases of every rule,
# and every input that once broke it.
declare -A seeds=(
  [item_table]="examples/table tests/fuzz/seeds/item_table tests/fuzz/regressions/item_table"
  [settings]="tests/fuzz/seeds/settings tests/fuzz/regressions/settings"
  [baseline]="tests/fuzz/seeds/baseline tests/fuzz/regressions/baseline"
  [bitmap]="examples/item examples/item/sub tests/fuzz/seeds/bitmap tests/fuzz/regressions/bitmap"
)
for target in "${targets[@]}"; do
  if [ -z "${seeds[$target]+set}" ]; then
    echo "run.sh: unknown target $target (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELBRIN_FUZZ=ON \
  -DZELBRIN_BUILD_TESTS=OFF -DZELBRIN_BUILD_BENCH=OFF -DZELBRIN_BUILD_GUI=ON > /dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/fuzz_$target.log"
  mkdir -p "$corpus" "$artifacts"
  read -r -a seed_folders <<< "${seeds[$target]}"
  echo "fuzz_$target: ${seconds} s"
  # New inputs go to the first folder only; the seed folders are read.
  # -timeout: an input that takes 10 s counts as a hang.
  if "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
       -rss_limit_mb=2048 -dict="tests/fuzz/$target.dict" -artifact_prefix="$artifacts/" \
       -print_final_stats=1 "$corpus" "${seed_folders[@]}" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    echo "fuzz_$target: $runs runs in $seconds s, peak RSS $peak MB, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "fuzz_$target: FAILED; the input is in $artifacts/, the log in $log:" >&2
    grep -m 8 -E "runtime error|ERROR: |^(item table|settings|bitmap): |^artifact_prefix" "$log" >&2 || tail -n 40 "$log" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run.sh: failed: ${failed[*]}" >&2
  exit 1
fi
