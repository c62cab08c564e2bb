#!/usr/bin/env bash
# Runs every benchmark built in $1 and prints their results; bench_program, which drives
# the real kt4 in a pseudo-terminal, runs last and ends with the table of results against
# the targets.
set -euo pipefail
build=$1
shopt -s nullglob
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  [ "$(basename "$b")" = bench_program ] && continue
  echo "== $(basename "$b")"
  "$b"
done
if [ -x "$build/bench/bench_program" ]; then
  echo "== bench_program"
  "$build/bench/bench_program" --kt4="$build/bin/kt4"
fi
