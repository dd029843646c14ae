#!/usr/bin/env bash
# Replays each fuzz target's seeds, then fuzzes it for a bounded time. The seeds are the target's
# own corpus in fuzz/corpus and the third-party test files of its format in tests/data. What the
# fuzzer finds (crash-*, oom-*, timeout-*, slow-unit-*) goes to BUILD/fuzz/artifacts/TARGET/.
set -euo pipefail
build=$1
seconds=${2:-60}
cd "$(dirname "$0")/.."
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  kind=${name#fuzz_}
  seeds=()
  [ -d "fuzz/corpus/$kind" ] && seeds+=("fuzz/corpus/$kind")
  case $kind in
    bmp) seeds+=(tests/data/bmp) ;;
    icon) seeds+=(tests/data/icons) ;;
    jpeg) seeds+=(tests/data/jpeg) ;;
    pe_groups) seeds+=(fuzz/corpus/pe_module) ;;
  esac
  artifacts=$build/fuzz/artifacts/$name/
  mkdir -p "$artifacts"
  run=("$target" -artifact_prefix="$artifacts")
  work=$(mktemp -d)
  echo "fuzz: $name replaying ${seeds[*]}"
  "${run[@]}" -runs=0 "${seeds[@]}" >/dev/null 2>&1 || { "${run[@]}" -runs=0 "${seeds[@]}"; exit 1; }
  echo "fuzz: $name for ${seconds}s"
  "${run[@]}" -max_total_time="$seconds" -max_len=300000 -rss_limit_mb=2048 "$work" "${seeds[@]}" \
    >"$work.log" 2>&1 ||
    { tail -n 60 "$work.log"; echo "fuzz: what it found is in $artifacts"; exit 1; }
  tail -n 1 "$work.log"
  rm -rf "$work" "$work.log"
done
