#!/usr/bin/env bash
# A file of 40 images, opened and then moved away by another program: Ctrl+S to the emptied old
# name writes a new file and asks nothing; Save As to the file's new name would cut the opened
# file itself, so the editor asks first, and Enter (No) leaves the file byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

program="${ORV_PROGRAM_DIR:?}/orvandi"

# The images an icon file's header counts.
images() { /usr/bin/python3 -c 'import struct,sys; print(struct.unpack("<3H", open(sys.argv[1],"rb").read(6))[2])' "$1"; }

# 40 images of 16 x 16 at 24 bits, each told apart by its first pixel.
/usr/bin/python3 - "$work/m40.ico" <<'PY'
import struct, sys
n = 40
block_size = 40 + 16 * 16 * 3 + 16 * 4
out = struct.pack("<3H", 0, 1, n)
for k in range(n):
    out += struct.pack("<4B2H2I", 16, 16, 0, 0, 1, 24, block_size, 6 + 16 * n + k * block_size)
for k in range(n):
    head = struct.pack("<3I2H6I", 40, 16, 32, 1, 24, 0, 16 * 16 * 3 + 16 * 4, 0, 0, 0, 0)
    out += head + bytes([k]) + bytes(16 * 16 * 3 - 1) + bytes(16 * 4)
open(sys.argv[1], "wb").write(out)
PY
cp "$work/m40.ico" "$work/original.ico"

"$program" "$work/m40.ico" >"$work/out.txt" 2>&1 &
app=$!
apps+=("$app")
info=$(wait_for_window '^Zembrani Orvandi$') || fail "no word about the 8 images left out"
xdotool windowfocus --sync "$info" key Return
win=$(wait_for_window "^Zembrani Orvandi 3.0 - $work/m40.ico\$") || fail "no editor window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
# A dot in the middle of the canvas, which lies in the middle of the work space.
xdotool mousemove $((X + (WIDTH - 192 + 57) / 2)) $((Y + HEIGHT / 2)) click 1
sleep 0.3

# Another program moves the file away.
mv "$work/m40.ico" "$work/moved40.ico"

xdotool windowfocus --sync "$win" key ctrl+s
for _ in $(seq 50); do
  [ -f "$work/m40.ico" ] && break
  sleep 0.1
done
[ -f "$work/m40.ico" ] || fail "Ctrl+S wrote nothing at the old name"
[ "$(images "$work/m40.ico")" = 32 ] || fail "the new file holds $(images "$work/m40.ico") images"
if wait_for_window '^确认$' 1 >/dev/null; then
  fail "Ctrl+S to the emptied name asked"
fi

xdotool windowfocus --sync "$win" key ctrl+shift+s
dialog=
for _ in $(seq 100); do
  dialog=$(xdotool search --onlyvisible --pid "$app" --name '.' 2>/dev/null | grep -v "^$win\$" | head -1 || true)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || fail "no Save As dialog"
xdotool windowfocus --sync "$dialog" key ctrl+a
xdotool type --delay 12 "$work/moved40.ico"
xdotool key Return
ask=$(wait_for_window '^确认$') || fail "Save As over the moved file asked nothing"
xdotool windowfocus --sync "$ask" key Return
sleep 0.5
cmp -s "$work/moved40.ico" "$work/original.ico" || fail "the moved file changed"

# The real program killed: the file a user finds is still whole.
kill -9 $app
wait $app 2>/dev/null || true
apps=()
cmp -s "$work/moved40.ico" "$work/original.ico" || fail "the moved file changed"
echo "editor moved file: ok"
