#!/bin/bash
# Ctrl+N in the editor starts a second editor process with a new untitled icon; the first
# window keeps its own document.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

pattern='^Zembrani Orvandi 3\.0 - 无标题\(图标\)$'
windows() { xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true; }
two_windows() { [ "$(windows | wc -l)" -ge 2 ]; }
# The second editor is no child of the test: it is ended here.
second=
cleanup() {
  [ -n "$second" ] && kill "$second" 2>/dev/null && wait_for ended "$second"
}

"$ORV_PROGRAM_DIR/orvandi" &
apps+=($!)
first=$(wait_for_window "$pattern") || fail "no editor window"

xdotool windowfocus --sync "$first"
xdotool key ctrl+n
wait_for two_windows || fail "Ctrl+N opened no second window: $(windows | wc -l) found"

pids=()
for w in $(windows); do pids+=("$(xdotool getwindowpid "$w")"); done
[ "${pids[0]}" != "${pids[1]}" ] || fail "both windows belong to one process"
for p in "${pids[@]}"; do [ "$p" = "${apps[0]}" ] || second=$p; done
echo "ok: Ctrl+N opened a second editor process"
