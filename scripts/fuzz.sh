#!/usr/bin/env bash
# Runs the fuzz targets built in BUILD, all at once, each from its seeds in fuzz/seeds/.
#
#   scripts/fuzz.sh BUILD SECONDS              the short run of `make test`: corpora in
#                                              BUILD/fuzz, the first fault ends a target
#   scripts/fuzz.sh --campaign BUILD SECONDS   a real campaign (`make fuzz`), see below
#
# A campaign keeps its corpora between runs and goes on past a fault, so that one finding
# does not end the search for others. Its directory is FUZZ_DIR (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/kt4-fuzz):
#   corpus/TARGET/      the corpus, grown from the seeds and kept for the next run
#   artifacts/TARGET/   crash-, leak-, timeout- and oom- inputs (a finding fails the run)
#   logs/STAMP/         each target's log and summary.txt, the table printed at the end
# FUZZ_JOBS sets the worker processes per target (default: the cores shared out among
# the targets, at least one); FUZZ_TARGETS names a subset ("json csv").
set -euo pipefail

campaign=0
if [ "${1:-}" = "--campaign" ]; then
  campaign=1
  shift
fi
[ $# -eq 2 ] || { echo "usage: $0 [--campaign] BUILD SECONDS" >&2; exit 2; }
build=$1
secs=$2
here=$(cd "$(dirname "$0")/.." && pwd)

shopt -s nullglob
targets=()
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" ${name#fuzz_} "* ]]; then continue; fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets built in $build/fuzz"
  exit 0
fi

# New seeds join a corpus; what the corpus already holds stays.
seed() {
  local name=$1 corpus=$2 seeds="$here/fuzz/seeds/${1#fuzz_}"
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then
    local s
    for s in "$seeds"/*; do
      [ -e "$corpus/$(basename "$s")" ] || cp "$s" "$corpus/"
    done
  fi
}

if [ $campaign -eq 0 ]; then
  pids=()
  for name in "${targets[@]}"; do
    corpus="$build/fuzz/corpus-$name"
    seed "$name" "$corpus"
    "$build/fuzz/$name" -max_total_time="$secs" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/$name-" "$corpus" >"$build/fuzz/$name.log" 2>&1 &
    pids+=($!)
  done
  echo "fuzz: ${targets[*]} for ${secs}s each, at once"
  failed=0
  for i in "${!targets[@]}"; do
    name=${targets[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz: $name: $(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz/$name.log") runs," \
           "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/fuzz/$name.log")/s"
    else
      tail -50 "$build/fuzz/$name.log"
      echo "fuzz: $name found a fault (log: $build/fuzz/$name.log)"
      failed=1
    fi
  done
  exit $failed
fi

root=${FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kt4-fuzz}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores / ${#targets[@]} ))}
[ "$jobs" -ge 1 ] || jobs=1
stamp=$(date -u +%Y%m%d-%H%M%S)
logs="$root/logs/$stamp"
mkdir -p "$logs"
start_mark="$logs/.start"
: >"$start_mark"

echo "fuzz campaign: ${targets[*]}"
echo "  ${secs}s each, $jobs worker(s) per target, $cores cores; corpora in $root/corpus, logs in $logs"
pids=()
for name in "${targets[@]}"; do
  corpus="$root/corpus/${name#fuzz_}"
  artifacts="$root/artifacts/${name#fuzz_}"
  seed "$name" "$corpus"
  mkdir -p "$artifacts"
  # Fork mode runs the fuzzing in child processes and, told to, goes on after a crash,
  # a time-out or running out of memory, saving the input each time.
  "$build/fuzz/$name" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -timeout=25 -rss_limit_mb=2560 -max_total_time="$secs" \
    -artifact_prefix="$artifacts/" "$corpus" >"$logs/$name.log" 2>&1 &
  pids+=($!)
done
# Fork mode ends with 77 when it went on past crashes; those are counted from the artifacts.
status=0
for i in "${!targets[@]}"; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 77 ]; then
    echo "fuzz: ${targets[$i]} ended with status $rc (log: $logs/${targets[$i]}.log)"
    status=1
  fi
done

# The last status line of fork mode:
#   #EXECS: cov: C ft: F corp: N exec/s E oom/timeout/crash: O/T/C time: Ss job: J ...
field() { sed -n "s/.* $1 *\([0-9][0-9]*\).*/\1/p" <<<"$2"; }
{
  printf '%-18s %12s %8s %8s %6s %7s %8s %10s %8s\n' target executions seconds exec/s cov ft corpus "corpus KB" findings
  for name in "${targets[@]}"; do
    t=${name#fuzz_}
    line=$(grep -E '^#[0-9]+: cov:' "$logs/$name.log" | tail -n 1 || true)
    execs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$line")
    time=$(field 'time:' "$line")
    rate=0
    [ -n "$execs" ] && [ -n "$time" ] && [ "$time" -gt 0 ] && rate=$(( execs / time ))
    files=$(find "$root/corpus/$t" -type f | wc -l)
    kb=$(du -sk "$root/corpus/$t" | cut -f1)
    found=$(find "$root/artifacts/$t" -type f -newer "$start_mark" | wc -l)
    printf '%-18s %12s %8s %8s %6s %7s %8s %10s %8s\n' "$name" "${execs:-?}" "${time:-?}" "$rate" \
      "$(field 'cov:' "$line")" "$(field 'ft:' "$line")" "$files" "$kb" "$found"
  done
} | tee "$logs/summary.txt"

# The findings by what they ran into (the failed check or the sanitizer's summary), each
# kind once with how many inputs gave it and the first of them.
# A known fault can give thousands of inputs: they are run again on every core.
why() {
  local r
  r=$(timeout 60 "$1" -timeout=25 "$2" 2>&1 |
      grep -m 1 -E 'check failed|^SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer|ERROR: libFuzzer: (timeout|out-of-memory)|^SUMMARY:' || true)
  printf '%s\t%s\n' "${r:-no report when run again}" "$2"
}
export -f why
for name in "${targets[@]}"; do
  t=${name#fuzz_}
  find "$root/artifacts/$t" -type f -newer "$start_mark" -print0 |
    xargs -0 -r -n 1 -P "$cores" bash -c 'why "$0" "$1"' "$build/fuzz/$name" |
    sort -t$'\t' -k1,1 -k2,2 |
    awk -F'\t' -v target="$name" '
      $1 != kind { if (n) printf "finding: %s: %d input(s): %s (first: %s)\n", target, n, kind, first; kind = $1; first = $2; n = 0 }
      { n++ }
      END { if (n) printf "finding: %s: %d input(s): %s (first: %s)\n", target, n, kind, first }' |
    tee -a "$logs/summary.txt"
  [ -z "$(find "$root/artifacts/$t" -type f -newer "$start_mark" -print -quit)" ] || status=1
done
[ $status -eq 0 ] && echo "fuzz campaign: no findings" || echo "fuzz campaign: findings or failures above (logs: $logs)"
exit $status
