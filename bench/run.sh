#!/usr/bin/env bash
# Times zelbrin-check on generated workloads and measures its peak memory.
#
#   bench/run.sh                                  # builds build-bench/, both sizes
#   SIZES=small bench/run.sh                      # the small size only
#   ZELBRIN_CHECK=/path/to/zelbrin-check bench/run.sh   # a binary built elsewhere
#
# Knobs (environment): SIZES ("small large"), BENCH_DIR (/tmp/zelbrin-bench-ours),
# SEED (1), WARMUP (3), RUNS_SMALL (30), RUNS_LARGE (10), RSS_RUNS (3), PYTHON (python3).
# Results: $BENCH_DIR/results/ (hyperfine JSON and markdown, peak RSS, summary.md).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
BENCH_DIR=${BENCH_DIR:-/tmp/zelbrin-bench-ours}
SIZES=${SIZES:-"small large"}
SEED=${SEED:-1}
WARMUP=${WARMUP:-3}
RUNS_SMALL=${RUNS_SMALL:-30}
RUNS_LARGE=${RUNS_LARGE:-10}
RSS_RUNS=${RSS_RUNS:-3}
PY=${PYTHON:-python3}
RES=$BENCH_DIR/results

log() { printf '\n[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }
die() { echo "run.sh: $*" >&2; exit 2; }

size_params() {  # size -> "entries bitmaps runs"
  case $1 in
    small) echo "100000 10000 $RUNS_SMALL" ;;
    large) echo "1000000 100000 $RUNS_LARGE" ;;
    *) die "unknown size '$1' in SIZES (small, large)" ;;
  esac
}
for size in $SIZES; do size_params "$size" >/dev/null; done

# ------------------------------------------------------------------ tools
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root or sudo to run: $*"
  fi
}
apt_install() {
  log "installing $*"
  as_root apt-get install -y "$@" >/dev/null ||
    { as_root apt-get update >/dev/null && as_root apt-get install -y "$@" >/dev/null; }
}
command -v hyperfine >/dev/null || apt_install hyperfine
[ -x /usr/bin/time ] || apt_install time
command -v "$PY" >/dev/null || die "$PY not found (set PYTHON)"

# ------------------------------------------------------------------ binary
if [ -z "${ZELBRIN_CHECK:-}" ]; then
  log "building zelbrin-check (Release) in $ROOT/build-bench"
  # the benchmark executable is not needed here, so its library need not be installed
  (cd "$ROOT" &&
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZELBRIN_BUILD_GUI=OFF -DZELBRIN_BUILD_TESTS=OFF -DZELBRIN_BUILD_BENCH=OFF >/dev/null &&
    cmake --build build-bench)
  ZELBRIN_CHECK=$ROOT/build-bench/bin/zelbrin-check
fi
[ -x "$ZELBRIN_CHECK" ] || die "ZELBRIN_CHECK=$ZELBRIN_CHECK is not an executable file"
"$ZELBRIN_CHECK" --version || true

mkdir -p "$RES"
rm -f "$RES"/hyperfine-* "$RES"/rss-* "$RES"/manifest-* "$RES/summary.md"
status=0

for size in $SIZES; do
  read -r entries bitmaps runs < <(size_params "$size")
  dir=$BENCH_DIR/$size
  table=$dir/table.txt items=$dir/items

  # ---------------------------------------------------------------- workload
  # kept when it was made with the same sizes, seed and generator
  if [ -f "$dir/manifest.json" ] && "$PY" - "$dir/manifest.json" "$entries" "$bitmaps" "$SEED" "$HERE/gen.py" <<'EOF'
import hashlib, json, pathlib, sys
m = json.loads(pathlib.Path(sys.argv[1]).read_text())
sha1 = hashlib.sha1(pathlib.Path(sys.argv[5]).read_bytes()).hexdigest()
sys.exit((m["entries"], m["bmp_files"], m["seed"], m["gen_sha1"]) !=
         (int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sha1))
EOF
  then
    log "[$size] workload present: $dir"
  else
    log "[$size] generating $entries entries and $bitmaps bitmaps in $dir"
    "$PY" "$HERE/gen.py" "$dir" -n "$entries" -m "$bitmaps" --seed "$SEED" >/dev/null
  fi
  cp "$dir/manifest.json" "$RES/manifest-$size.json"

  # ---------------------------------------------------------------- check
  log "[$size] checking the CSV of zelbrin-check against the manifest"
  cat "$table" >/dev/null
  ls -f "$items" >/dev/null
  rc=0
  "$ZELBRIN_CHECK" --items "$items" --table "$table" --format csv >"$RES/check-$size.csv" || rc=$?
  "$PY" "$HERE/report.py" check "$dir/manifest.json" "$RES/check-$size.csv" "$rc" || status=1
  rm -f "$RES/check-$size.csv"

  # ---------------------------------------------------------------- time
  log "[$size] hyperfine: $WARMUP warm-up runs, $runs runs, standard output to /dev/null"
  cmd="$(printf '%q ' "$ZELBRIN_CHECK" --items "$items" --table "$table" --format csv)"
  # -i: exit status 1 (something missing) is the expected outcome here
  hyperfine -N -i --warmup "$WARMUP" --runs "$runs" --output=null --style basic \
    --export-json "$RES/hyperfine-$size.json" --export-markdown "$RES/hyperfine-$size.md" \
    -n "zelbrin-check $size" "$cmd"

  # ---------------------------------------------------------------- memory
  if [ "$size" = large ]; then
    log "[$size] peak memory: /usr/bin/time -v, $RSS_RUNS runs"
    : >"$RES/rss-$size.txt"
    for ((i = 0; i < RSS_RUNS; i++)); do
      /usr/bin/time -v -o "$RES/time-v.txt" \
        "$ZELBRIN_CHECK" --items "$items" --table "$table" --format csv >/dev/null || true
      awk -F': ' '/Maximum resident set size/ {print $2}' "$RES/time-v.txt" >>"$RES/rss-$size.txt"
    done
    rm -f "$RES/time-v.txt"
  fi
done

log "summary (hyperfine, standard output to /dev/null; peak RSS: the largest of $RSS_RUNS runs)"
# shellcheck disable=SC2086  # SIZES is a list of words
"$PY" "$HERE/report.py" summary "$RES" $SIZES
echo "(results in $RES)"
peers=$(cd "$ROOT/.." && pwd)/shared/bench/run.sh
if [ -x "$peers" ]; then
  echo
  echo "Optional: to time it side by side with the peers (scripts, a shell pipeline, the floor):"
  echo "  ZELBRIN_CHECK=$ZELBRIN_CHECK $peers"
fi
exit $status
