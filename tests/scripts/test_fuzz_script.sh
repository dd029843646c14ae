#!/usr/bin/env bash
# scripts/fuzz.sh against a stand-in fuzz target that behaves as libFuzzer does where it matters:
# -max_total_time=0 runs forever, an interrupt ends it with 72, and it writes into its corpus
# folder. A zero-second run must end, and no run may leave its folder or log behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/build/fuzz" "$scratch/tmp"
target=$scratch/build/fuzz/fuzz_standin
cat >"$target" <<'FAKE'
#!/usr/bin/env bash
trap 'exit 72' INT
limit= corpus=
for a in "$@"; do
  case $a in
    -runs=0) exit 0 ;;
    -max_total_time=*) limit=${a#*=} ;;
    -*) ;;
    *) [ -n "$corpus" ] || corpus=$a ;;
  esac
done
touch "$scratch_marker"
[ -z "$corpus" ] || : >"$corpus/unit"
[ "${STANDIN_FINDS:-0}" = 1 ] && { echo "==1== ERROR: a finding"; exit 1; }
end=$((SECONDS + (limit == 0 ? 100000 : limit)))
while [ $SECONDS -lt $end ]; do sleep 0.1; done
echo "Done 1 runs in $limit second(s)"
FAKE
chmod +x "$target"
export scratch_marker=$scratch/started
export TMPDIR=$scratch/tmp

fail() { echo "FAIL: $*" >&2; exit 1; }
left() { [ -z "$(ls -A "$TMPDIR")" ] || fail "$1 left $(ls -A "$TMPDIR" | tr '\n' ' ')in TMPDIR"; }

# Each case: seconds, what the stand-in does, the exit status wanted.
while read -r seconds finds want; do
  rc=0
  STANDIN_FINDS=$finds timeout 20 bash "$root/scripts/fuzz.sh" "$scratch/build" "$seconds" \
    >"$scratch/out" 2>&1 || rc=$?
  [ "$rc" -ne 124 ] || fail "a run of $seconds s did not end"
  [ "$rc" -eq "$want" ] || { cat "$scratch/out"; fail "a run of $seconds s ended $rc, not $want"; }
  left "a run of $seconds s"
done <<'CASES'
0 0 0
1 0 0
1 1 1
CASES
grep -q "what it found" "$scratch/out" || fail "a finding was not reported"

# Ctrl+C reaches the whole foreground group: the script and the fuzzer. With job control the
# run is a group of its own whose members do not ignore SIGINT, as a terminal's would.
rm -f "$scratch_marker"
set -m
bash "$root/scripts/fuzz.sh" "$scratch/build" 60 >"$scratch/out" 2>&1 &
pid=$!
set +m
for _ in $(seq 100); do [ -e "$scratch_marker" ] && break; sleep 0.1; done
[ -e "$scratch_marker" ] || fail "the stand-in never started"
kill -INT -- "-$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 130 ] || { cat "$scratch/out"; fail "an interrupted run ended $rc, not 130"; }
left "an interrupted run"
echo "fuzz script: all cases passed"
