#!/usr/bin/env bash
# The editor as a user starts it: a window found by its caption, a stroke with the mouse, the
# save question on closing, and the settings it wrote.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

program="${ORV_PROGRAM_DIR:?}/orvandi"

"$program" >"$work/out.txt" 2>&1 &
app=$!
apps+=("$app")
win=$(wait_for_window '^Zembrani Orvandi 3.0 - 无标题\(图标\)$' 30) || fail "no editor window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# The 48 x 48 canvas at zoom 8 lies in the middle of the work space, left of the 192-pixel
# column on the right.
cx=$((X + (WIDTH - 192 + 57) / 2))
cy=$((Y + HEIGHT / 2))
xdotool mousemove $((cx - 60)) $((cy - 20)) mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove $((cx - 60 + step * 20)) $((cy - 20 + step * 6))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.5
[ -d "$TMPDIR/orvandi-$(id -u)" ] || fail "no private folder for the step files"
[ "$(stat -c %a "$TMPDIR/orvandi-$(id -u)")" = 700 ] || fail "step folder is not private"
find "$TMPDIR/orvandi-$(id -u)" -name '*Z_Z1.rgb' | grep -q . || fail "the stroke wrote no step file"

# Closing asks whether to save, since the stroke changed the document; No closes.
xdotool windowfocus "$win" key alt+F4
ask=$(wait_for_window '^确认$') || fail "no save question"
xdotool windowfocus "$ask" key alt+n
wait_for ended "$app" || fail "the editor did not close"
wait "$app" || fail "the editor ended with status $?"
apps=()

conf="$XDG_CONFIG_HOME/Zembra/Orvandi.conf"
[ -f "$conf" ] || fail "no settings written"
grep -q "^AppPath=${ORV_PROGRAM_DIR}/" "$conf" || fail "AppPath missing"
grep -q '^PenWidth=3$' "$conf" || fail "PenWidth missing"
grep -q '^PenOpacity=100$' "$conf" || fail "PenOpacity missing"
grep -q '^FormWidth=[0-9]' "$conf" || fail "window bounds missing"
[ -z "$(find "$TMPDIR/orvandi-$(id -u)" -mindepth 1)" ] || fail "step files left behind"
grep -q 'image/vnd.microsoft.icon=orvandi.desktop' "$XDG_CONFIG_HOME/mimeapps.list" ||
  fail "no file association"
echo "editor end-to-end: ok"
