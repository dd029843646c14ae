#!/usr/bin/env bash
# Starts the converter under Xvfb as a user would: opens a picture through the file dialog,
# saves it as an icon, and quits through the menu.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb
# Under the leak checker, what the desktop libraries keep at exit is theirs.
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
# The records of saves go to a state folder of the test's own, not the home.
export XDG_STATE_HOME="$work/state"
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$ORV_TESTDATA_DIR/jpeg/image-rs/images_jpg_progressive_cat.jpg" "$work/cat.JPG"

"$ORV_PROGRAM_DIR/_morphex" >"$work/log" 2>&1 &
app=$!

wait_for_window() {
  local name=$1 id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window named $name" >&2; exit 1; }
  echo "$id"
}

# Waits for the file dialog of that title, types a path into it and accepts it.
answer_dialog() {
  local dialog
  dialog=$(wait_for_window "^$1\$")
  xdotool windowfocus --sync "$dialog"
  sleep 1
  xdotool type --delay 5 "$2"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the dialog $1 stayed open" >&2
  exit 1
}

window=$(wait_for_window "转换图片为图标")
xdotool windowfocus --sync "$window"
sleep 0.5

xdotool key alt+f
sleep 0.3
xdotool key o
answer_dialog "打开" "$work/cat.JPG"

xdotool windowfocus --sync "$window"
xdotool key alt+s
answer_dialog "另存为" "$work/cat"

for _ in $(seq 50); do
  [ -f "$work/cat.ico" ] && break
  sleep 0.1
done
[ -f "$work/cat.ico" ] || { echo "no icon was saved" >&2; cat "$work/log" >&2; exit 1; }
listing=$(icotool -l "$work/cat.ico")
[ "$listing" = "--icon --index=1 --width=48 --height=48 --bit-depth=24 --palette-size=0" ] ||
  { echo "unexpected icon: $listing" >&2; exit 1; }

xdotool windowfocus --sync "$window"
xdotool key alt+f
sleep 0.3
xdotool key x
for _ in $(seq 50); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  kill "$app"
  echo "the converter did not close from its menu" >&2
  exit 1
fi
wait "$app" || { echo "the converter ended with status $?" >&2; cat "$work/log" >&2; exit 1; }
app=""
echo "converter: opened, saved and closed"
