#!/usr/bin/env bash
# Starts the converter under Xvfb as a user would: opens a picture through the file dialog,
# saves it as an icon, and quits through the menu.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

cp "$ORV_TESTDATA_DIR/jpeg/image-rs/images_jpg_progressive_cat.jpg" "$work/cat.JPG"

"$ORV_PROGRAM_DIR/_morphex" >"$work/log" 2>&1 &
app=$!
apps+=("$app")

no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# Waits for the file dialog of that title, types a path into it and accepts it.
answer_dialog() {
  local dialog
  dialog=$(wait_for_window "^$1\$") || fail "no dialog $1"
  xdotool windowfocus --sync "$dialog"
  sleep 1
  xdotool type --delay 5 "$2"
  sleep 0.3
  xdotool key Return
  wait_for no_window "^$1\$" || fail "the dialog $1 stayed open"
}

window=$(wait_for_window "转换图片为图标") || fail "no converter window"
xdotool windowfocus --sync "$window"
sleep 0.5

xdotool key alt+f
sleep 0.3
xdotool key o
answer_dialog "打开" "$work/cat.JPG"

xdotool windowfocus --sync "$window"
xdotool key alt+s
answer_dialog "另存为" "$work/cat"

wait_for test -f "$work/cat.ico" || { cat "$work/log" >&2; fail "no icon was saved"; }
listing=$(icotool -l "$work/cat.ico")
[ "$listing" = "--icon --index=1 --width=48 --height=48 --bit-depth=24 --palette-size=0" ] ||
  fail "unexpected icon: $listing"

xdotool windowfocus --sync "$window"
xdotool key alt+f
sleep 0.3
xdotool key x
wait_for ended "$app" || fail "the converter did not close from its menu"
wait "$app" || { status=$?; cat "$work/log" >&2; fail "the converter ended with status $status"; }
apps=()
echo "converter: opened, saved and closed"
