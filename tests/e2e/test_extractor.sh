#!/usr/bin/env bash
# The extractor as a user drives it under Xvfb: open a module, save all its icon groups into a
# folder, replace one group in a copy, quit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program="$ORV_PROGRAM_DIR/_vextor"
source "$here/xvfb.sh"
start_xvfb

# A module of three groups of plain 24-bit images, so the saved files hold the module's blocks.
cd "$work"
/usr/bin/python3 - <<'EOF'
import struct
def block(side, rgb, hole):
    # 24-bit colour part with a transparent square in the middle of the mask.
    row = (side * 3 + 3) // 4 * 4
    mrow = (side + 31) // 32 * 4
    xor = bytearray(row * side)
    mask = bytearray(mrow * side)
    for y in range(side):
        for x in range(side):
            if hole <= x < side - hole and hole <= y < side - hole:
                mask[y * mrow + x // 8] |= 0x80 >> (x % 8)
            else:
                xor[y * row + 3 * x:y * row + 3 * x + 3] = bytes(reversed(rgb))
    return struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 24, 0, 0, 0, 0, 0, 0) + xor + mask
def ico(path, blocks):
    out = struct.pack('<HHH', 0, 1, len(blocks))
    at = 6 + 16 * len(blocks)
    for side, b in blocks:
        out += struct.pack('<BBBBHHII', side % 256, side % 256, 0, 0, 1, 24, len(b), at)
        at += len(b)
    open(path, 'wb').write(out + b''.join(b for _, b in blocks))
for i, rgb in enumerate([(200, 30, 30), (30, 160, 40), (40, 60, 220)]):
    ico(f'g{i}.ico', [(32, block(32, rgb, 10)), (16, block(16, rgb, 5))])
ico('new.ico', [(48, block(48, (250, 200, 0), 20))])
EOF
printf 'MAINICON ICON "g0.ico"\n2 ICON "g1.ico"\n3 ICON "g2.ico"\n' >app.rc
x86_64-w64-mingw32-windres -i app.rc -o app.o
echo 'int main(void) { return 0; }' >main.c
x86_64-w64-mingw32-gcc -o app.exe main.c app.o
cp app.exe original.exe
mkdir out

"$program" &
app_pid=$!
apps+=("$app_pid")
window=$(wait_for_window "Exe-Dll") || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Client positions: the menu bar is about 21 pixels high, the button panel the right 128.
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.4; }
panel=$((WIDTH - 128))

click 200 200
xdotool key ctrl+o
sleep 1
xdotool type "$work/app.exe"
xdotool key Return
sleep 1

# Extract all: the folder dialog takes the typed folder.
click $((panel + 64)) $((21 + 236))
sleep 1
xdotool type "$work/out"
xdotool key Return
wait_for test -f out/app002.ico || fail "extract-all wrote no app002.ico"
for i in 0 1 2; do
  name=$([ $i = 0 ] && echo MAINICON || echo $((i + 1)))
  wrestool -x -t 14 -n "$name" -o "w$i.ico" app.exe
  # The same image blocks as wrestool extracts (directories may differ in their byte fields).
  /usr/bin/python3 - "w$i.ico" "out/app00$i.ico" <<'EOF' || fail "app00$i.ico differs from wrestool"
import struct, sys
def blocks(path):
    data = open(path, 'rb').read()
    n = struct.unpack_from('<H', data, 4)[0]
    out = []
    for k in range(n):
        size, at = struct.unpack_from('<II', data, 6 + 16 * k + 8)
        out.append(data[at:at + size])
    return out
sys.exit(0 if blocks(sys.argv[1]) == blocks(sys.argv[2]) else 1)
EOF
done

# Replace the first group in a copy.
click 20 $((21 + 20))
click $((panel + 64)) $((21 + 60))
sleep 1
xdotool type "$work/new.ico"
xdotool key Return
sleep 1
xdotool type "$work/copy.exe"
xdotool key Return
wait_for test -f copy.exe || fail "no copy written"
sleep 1
cmp -s app.exe original.exe || fail "the opened module changed"
[ "$(stat -c %a copy.exe)" = "$(stat -c %a app.exe)" ] || fail "the copy has other permissions"
wrestool -x -t 14 -n MAINICON -o replaced.ico copy.exe
icotool -l replaced.ico | grep -q -- '--width=48 --height=48' || fail "the copy's group is not the new icon"
[ -z "$(x86_64-w64-mingw32-objdump -p copy.exe 2>&1 >/dev/null)" ] || fail "objdump complains"

click $((panel + 64)) $((21 + 284))
wait_for ended "$app_pid" || fail "exit did not close the window"
apps=()
echo "extractor end-to-end: ok"
