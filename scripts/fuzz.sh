#!/usr/bin/env bash
# Replays each fuzz target's seeds, then fuzzes it for a bounded time. The seeds are the target's
# own corpus in fuzz/corpus and the third-party test files of its format in tests/data. What the
# fuzzer finds (crash-*, oom-*, timeout-*, slow-unit-*) goes to BUILD/fuzz/artifacts/TARGET/.
# Usage: scripts/fuzz.sh BUILD [SECONDS], BUILD being a build folder configured with -DORV_FUZZ=ON
# (the test command's build/fuzz). SECONDS 0 replays the seeds and fuzzes nothing.
set -euo pipefail
usage="usage: scripts/fuzz.sh BUILD [SECONDS] (BUILD: a build folder made with -DORV_FUZZ=ON)"
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
build=$1
seconds=${2:-60}
case $seconds in
  '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
[ -d "$build" ] || { echo "fuzz: '$build' is not a folder; $usage" >&2; exit 1; }
build=$(cd "$build" && pwd)
cd "$(dirname "$0")/.."
shopt -s nullglob
targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in '$build/fuzz'; build them first, for example:" >&2
  echo "  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \\" >&2
  echo "    -DCMAKE_CXX_COMPILER=clang++ -DORV_FUZZ=ON -DORV_TESTS=OFF -DORV_BENCH=OFF -DORV_GUI=OFF" >&2
  echo "  cmake --build build/fuzz" >&2
  exit 1
fi
# The fuzzer's working folder and log go however the run ends, an interrupt included.
work=
cleanup() { [ -z "$work" ] || rm -rf "$work" "$work.log"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
for target in "${targets[@]}"; do
  name=$(basename "$target")
  kind=${name#fuzz_}
  seeds=()
  [ -d "fuzz/corpus/$kind" ] && seeds+=("fuzz/corpus/$kind")
  case $kind in
    bmp | bmp_file) seeds+=(tests/data/bmp) ;;
    icon) seeds+=(tests/data/icons) ;;
    jpeg) seeds+=(tests/data/jpeg) ;;
    pe_groups) seeds+=(fuzz/corpus/pe_module) ;;
  esac
  artifacts=$build/fuzz/artifacts/$name/
  mkdir -p "$artifacts"
  run=("$target" -artifact_prefix="$artifacts")
  echo "fuzz: $name replaying ${seeds[*]}"
  "${run[@]}" -runs=0 "${seeds[@]}" >/dev/null 2>&1 || { "${run[@]}" -runs=0 "${seeds[@]}"; exit 1; }
  # libFuzzer reads -max_total_time=0 as no limit at all.
  [ "$seconds" -gt 0 ] || continue
  work=$(mktemp -d)
  echo "fuzz: $name for ${seconds}s"
  # 72: libFuzzer was interrupted (Ctrl+C), which is no finding.
  rc=0
  "${run[@]}" -max_total_time="$seconds" -max_len=300000 -rss_limit_mb=2048 \
    "$work" "${seeds[@]}" >"$work.log" 2>&1 || rc=$?
  [ "$rc" -ne 72 ] || { echo "fuzz: interrupted" >&2; exit 130; }
  [ "$rc" -eq 0 ] || { tail -n 60 "$work.log"; echo "fuzz: what it found is in $artifacts"; exit 1; }
  tail -n 1 "$work.log"
  cleanup
  work=
done
