#!/bin/bash
# Ctrl+N in the editor starts a second editor process with a new untitled icon; the first
# window keeps its own document.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap 'cleanup; kill $XVFB_PID 2>/dev/null' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"

caption="Zembrani Orvandi 3.0 - 无标题(图标)"
windows() { xdotool search --name "^$(printf '%s' "$caption" | sed 's/[()]/\\&/g')\$" 2>/dev/null || true; }
wait_for_windows() {  # count
  for _ in $(seq 1 100); do
    [ "$(windows | wc -l)" -ge "$1" ] && return 0
    sleep 0.2
  done
  echo "expected $1 window(s) captioned \"$caption\", found $(windows | wc -l)" >&2
  xdotool search --name "Orvandi" getwindowname %@ >&2 2>/dev/null || true
  return 1
}

"$ORV_PROGRAM_DIR/orvandi" &
pids+=($!)
wait_for_windows 1
first=$(windows | head -n 1)

xdotool windowfocus --sync "$first"
xdotool key ctrl+n
wait_for_windows 2

for w in $(windows); do
  pid=$(xdotool getwindowpid "$w" 2>/dev/null || true)
  [ -n "$pid" ] && pids+=("$pid")
done
# Two windows of two processes.
distinct=$(printf '%s\n' "${pids[@]}" | sort -u | wc -l)
if [ "$distinct" -lt 2 ]; then
  echo "both windows belong to one process" >&2
  exit 1
fi
echo "ok: Ctrl+N opened a second editor process"
