#!/usr/bin/env bash
# Replays each fuzz target's seed corpus, then fuzzes it for a bounded time.
set -euo pipefail
build=$1
seconds=${2:-60}
cd "$(dirname "$0")/.."
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  echo "fuzz: $name replaying $seeds"
  "$target" -runs=0 "$seeds" >/dev/null 2>&1 || { "$target" -runs=0 "$seeds"; exit 1; }
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=300000 -rss_limit_mb=2048 "$work" "$seeds" \
    >"$work.log" 2>&1 || { tail -n 60 "$work.log"; exit 1; }
  tail -n 1 "$work.log"
  rm -rf "$work" "$work.log"
done
