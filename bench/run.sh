#!/usr/bin/env bash
# Times zelbrin-check on generated workloads and measures its peak memory.
#
#   bench/run.sh                                  # builds build-bench/, both sizes
#   SIZES=small bench/run.sh                      # the small size only
#   SIZES="large cp949" bench/run.sh              # large, and its table in cp949
#   ZELBRIN_CHECK=/path/to/zelbrin-check bench/run.sh   # a binary built elsewhere
#
# SIZES: small, large, and cp949 (the large sizes, a cp949 table of Hangul and
# ASCII names, timed with --code-page cp949 and with --code-page auto as the
# runs "cp949" and "cp949-auto"). When the binary's --help names --orphans, the
# large size is timed with it too (the run "large-orphans"), and the CSV of
# small with --orphans is checked. When it names --baseline, the large size
# with --orphans is also timed with --format sarif and --format junit (the runs
# "large-sarif" and "large-junit", their findings checked against the
# manifest) and with a baseline of 300,000 of its findings ("large-baseline").
# Knobs (environment): SIZES ("small large"), BENCH_DIR (/tmp/zelbrin-bench-ours),
# SEED (1), WARMUP (3), RUNS_SMALL (30), RUNS_LARGE (10), RSS_RUNS (3), PYTHON (python3),
# ROUNDS_INTERLEAVED (0; N > 0: the large and cp949 runs again, every one once a round for N
# rounds, by ../shared/bench/interleave.py, with ratios paired round by round).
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
ROUNDS_INTERLEAVED=${ROUNDS_INTERLEAVED:-0}
PY=${PYTHON:-python3}
RES=$BENCH_DIR/results

log() { printf '\n[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }
die() { echo "run.sh: $*" >&2; exit 2; }

size_params() {  # size -> "entries bitmaps runs code-page" (code page "-": none)
  case $1 in
    small) echo "100000 10000 $RUNS_SMALL -" ;;
    large) echo "1000000 100000 $RUNS_LARGE -" ;;
    cp949) echo "1000000 100000 $RUNS_LARGE cp949" ;;
    *) die "unknown size '$1' in SIZES (small, large, cp949)" ;;
  esac
}
needs_code_page=
for size in $SIZES; do
  read -r _ _ _ code_page < <(size_params "$size")
  [ "$code_page" = - ] || needs_code_page=$size
done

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
help_text=$("$ZELBRIN_CHECK" --help 2>&1 || true)
has_orphans=
case $help_text in *--orphans*) has_orphans=1 ;; esac
has_ci=
case $help_text in *--baseline*) has_ci=1 ;; esac
no_code_page=
if [ -n "$needs_code_page" ]; then
  case $help_text in
    *--code-page*) ;;
    *) no_code_page="$ZELBRIN_CHECK has no --code-page option (its --help names none): \
the $needs_code_page workload is checked without it only, and not timed"
       echo "run.sh: $no_code_page" >&2 ;;
  esac
fi

mkdir -p "$RES"
rm -f "$RES"/hyperfine-* "$RES"/rss-* "$RES"/manifest-* "$RES/summary.md"
status=0
timed=()  # the runs timed, in order: a size, or a code page workload and its code page
declare -A commands  # each run's command line, quoted for the shell

check_csv() {  # run how report-option command...: compares the command's CSV with the manifest
  # (report-option: --without-code-page, --orphans or empty; see report.py check)
  local run=$1 how=$2 option=$3 rc=0
  shift 3
  log "[$run] checking the CSV of zelbrin-check$how against the manifest"
  "$@" >"$RES/check-$run.csv" || rc=$?
  "$PY" "$HERE/report.py" check "$dir/manifest.json" "$RES/check-$run.csv" "$rc" ${option:+"$option"} ||
    status=1
  rm -f "$RES/check-$run.csv"
}

time_command() {  # run runs command...: hyperfine, and the command kept for the interleaved runs
  local run=$1 runs=$2
  shift 2
  log "[$run] hyperfine: $WARMUP warm-up runs, $runs runs, standard output to /dev/null"
  # -i: exit status 1 (something missing) is the expected outcome here
  hyperfine -N -i --warmup "$WARMUP" --runs "$runs" --output=null --style basic \
    --export-json "$RES/hyperfine-$run.json" --export-markdown "$RES/hyperfine-$run.md" \
    -n "zelbrin-check $run" "$(printf '%q ' "$@")"
  timed+=("$run")
  commands[$run]=$(printf '%q ' "$@")
}

measure() {  # run runs option...: checks, times and takes the peak memory of one command line
  local run=$1 runs=$2 i
  shift 2
  local cmd=("$ZELBRIN_CHECK" "$@" --items "$items" --table "$table" --format csv)
  local report_option=
  case " $* " in *" --orphans "*) report_option=--orphans ;; esac
  cp "$dir/manifest.json" "$RES/manifest-$run.json"
  check_csv "$run" "${*:+ }$*" "$report_option" "${cmd[@]}"

  time_command "$run" "$runs" "${cmd[@]}"

  if [ "$run" != small ]; then
    log "[$run] peak memory: /usr/bin/time -v, $RSS_RUNS runs"
    : >"$RES/rss-$run.txt"
    for ((i = 0; i < RSS_RUNS; i++)); do
      /usr/bin/time -v -o "$RES/time-v.txt" "${cmd[@]}" >/dev/null || true
      awk -F': ' '/Maximum resident set size/ {print $2}' "$RES/time-v.txt" >>"$RES/rss-$run.txt"
    done
    rm -f "$RES/time-v.txt"
  fi
}

time_report() {  # run runs format option...: times a SARIF or JUnit report with --orphans
  local run=$1 runs=$2 format=$3 rc=0
  shift 3
  local cmd=("$ZELBRIN_CHECK" "$@" --orphans --items "$items" --table "$table" --format "$format")
  cp "$dir/manifest.json" "$RES/manifest-$run.json"
  log "[$run] checking the findings of zelbrin-check --orphans --format $format against the manifest"
  "${cmd[@]}" >"$RES/check-$run.out" || rc=$?
  "$PY" "$HERE/report.py" check-findings "$dir/manifest.json" "$RES/check-$run.out" "$format" "$rc" ||
    status=1
  rm -f "$RES/check-$run.out"
  time_command "$run" "$runs" "${cmd[@]}"
}

for size in $SIZES; do
  read -r entries bitmaps runs code_page < <(size_params "$size")
  dir=$BENCH_DIR/$size
  table=$dir/table.txt items=$dir/items
  gen_options=()
  [ "$code_page" = - ] || gen_options=(--code-page "$code_page")

  # ---------------------------------------------------------------- workload
  # kept when it was made with the same sizes, code page, seed and generator
  if [ -f "$dir/manifest.json" ] && "$PY" - "$dir/manifest.json" "$entries" "$bitmaps" "$code_page" "$SEED" "$HERE/gen.py" <<'EOF'
import hashlib, json, pathlib, sys
m = json.loads(pathlib.Path(sys.argv[1]).read_text())
sha1 = hashlib.sha1(pathlib.Path(sys.argv[6]).read_bytes()).hexdigest()
sys.exit((m["entries"], m["bmp_files"], m.get("code_page", "-"), m["seed"], m["gen_sha1"]) !=
         (int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5]), sha1))
EOF
  then
    log "[$size] workload present: $dir"
  else
    log "[$size] generating $entries entries and $bitmaps bitmaps in $dir${gen_options[*]:+ (${gen_options[*]})}"
    "$PY" "$HERE/gen.py" "$dir" -n "$entries" -m "$bitmaps" --seed "$SEED" \
      ${gen_options[@]+"${gen_options[@]}"} >/dev/null
  fi
  cat "$table" >/dev/null
  ls -f "$items" >/dev/null

  if [ "$code_page" = - ]; then
    measure "$size" "$runs"
    if [ -z "$has_orphans" ]; then
      not_timed=
      [ "$size" != large ] || not_timed=", and large-orphans is not timed"
      echo "run.sh: $ZELBRIN_CHECK has no --orphans option (its --help names none):" \
        "the orphan rows of $size are not checked$not_timed" >&2
    elif [ "$size" = large ]; then
      measure large-orphans "$runs" --orphans
      if [ -n "$has_ci" ]; then
        time_report large-sarif "$runs" sarif
        time_report large-junit "$runs" junit
        # 300,000 of the workload's findings, in the order a baseline keeps them
        baseline=$RES/baseline-300k.txt
        "$ZELBRIN_CHECK" --orphans --items "$items" --table "$table" \
          --write-baseline "$RES/baseline-all.txt" >/dev/null || true
        head -n 300001 "$RES/baseline-all.txt" >"$baseline"
        rm -f "$RES/baseline-all.txt"
        measure large-baseline "$runs" --orphans --baseline "$baseline"
      else
        echo "run.sh: $ZELBRIN_CHECK has no --baseline option (its --help names none):" \
          "the SARIF, JUnit and baseline runs are not timed" >&2
      fi
    else
      check_csv "$size-orphans" " --orphans" --orphans \
        "$ZELBRIN_CHECK" --orphans --items "$items" --table "$table" --format csv
    fi
    continue
  fi
  # ---------------------------------------------------------------- code page
  # without the option the names are bytes: what the manifest's without_code_page says
  check_csv "$size" " without --code-page" --without-code-page \
    "$ZELBRIN_CHECK" --items "$items" --table "$table" --format csv
  if [ -n "$no_code_page" ]; then
    echo "run.sh: $no_code_page" >&2
    status=1
    continue
  fi
  measure "$size" "$runs" --code-page "$code_page"
  measure "$size-auto" "$runs" --code-page auto
done

log "summary (hyperfine, standard output to /dev/null; peak RSS: the largest of $RSS_RUNS runs)"
if [ ${#timed[@]} -gt 0 ]; then
  "$PY" "$HERE/report.py" summary "$RES" "${timed[@]}"
else
  echo "(nothing timed)"
fi
interleave=$(cd "$ROOT/.." && pwd)/shared/bench/interleave.py
if [ "$ROUNDS_INTERLEAVED" -gt 0 ] && [ -f "$interleave" ]; then
  # The runs to interleave, a line each: name, tab, command line.
  runs_file=$RES/interleaved-runs.txt
  : >"$runs_file"
  for run in "${timed[@]}"; do
    case $run in large* | cp949*) printf '%s\t%s\n' "$run" "${commands[$run]}" >>"$runs_file" ;; esac
  done
  log "interleaved: $ROUNDS_INTERLEAVED rounds of every large and code page run (ratios paired round by round)"
  # interleave.py takes the file of runs by the first letters of its option
  # (argparse accepts any unique prefix).
  "$PY" "$interleave" --sp "$runs_file" --json "$RES/interleaved.json" --rounds "$ROUNDS_INTERLEAVED" \
    --warmup 1 --ref large --ref large-orphans | tee "$RES/interleaved.txt"
fi
[ -z "$no_code_page" ] || echo "run.sh: $no_code_page" >&2
echo "(results in $RES)"
peers=$(cd "$ROOT/.." && pwd)/shared/bench/run.sh
if [ -x "$peers" ]; then
  echo
  echo "Optional: to time it side by side with the peers (scripts, a shell pipeline, the floor):"
  echo "  ZELBRIN_CHECK=$ZELBRIN_CHECK $peers"
fi
exit $status
