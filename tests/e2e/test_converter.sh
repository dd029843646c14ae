#!/usr/bin/env bash
# Starts the converter under Xvfb as a user would: opens a picture through the file dialog,
# saves it as an icon, and quits through the menu.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

work=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
cp "$ORV_TESTDATA_DIR/jpeg/image-rs/images_jpg_progressive_cat.jpg" "$work/cat.JPG"

"$ORV_PROGRAM_DIR/_morphex" >"$work/log" 2>&1 &
app=$!

wait_for_window() {
  local name=$1 id=""
  for _ in $(seq 100); do
    id=$(xdotool search --name "$name" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window named $name" >&2; exit 1; }
  echo "$id"
}

# Types a path into the file dialog that has the focus and accepts it.
answer_dialog() {
  sleep 1
  xdotool type --delay 5 "$1"
  sleep 0.3
  xdotool key Return
  sleep 1
}

window=$(wait_for_window "转换图片为图标")
xdotool windowfocus --sync "$window"
sleep 0.5

xdotool key alt+f
sleep 0.3
xdotool key o
answer_dialog "$work/cat.JPG"

xdotool windowfocus --sync "$window"
xdotool key alt+s
answer_dialog "$work/cat"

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
wait "$app"
echo "converter: opened, saved and closed"
