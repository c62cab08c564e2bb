#!/usr/bin/env bash
# Runs every fuzz target built in $1 for $2 seconds each, from its seed corpus.
set -euo pipefail
build=$1; secs=$2
shopt -s nullglob
found=0
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="$build/fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${secs}s"
  "$f" -max_total_time="$secs" -print_final_stats=0 "$corpus" >"$build/fuzz/$name.log" 2>&1 || {
    tail -50 "$build/fuzz/$name.log"; echo "fuzz: $name found a fault"; exit 1; }
done
[ $found -eq 1 ] || echo "fuzz: no targets built"
