#!/usr/bin/env bash
# Two editors of one user on two X displays share the temporary folder; their windows get the
# same X id. Undo in one must bring back its own picture, not the other's, and the step files of
# an editor ended by a signal, or killed, must not stay behind. An unusable TMPDIR gives way to
# /tmp, and where no folder can be had at all no step file is written anywhere. A save in place
# killed midway leaves the file old or new once the next editor has started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb
d1=$DISPLAY
start_xvfb
d2=$DISPLAY

priv="$TMPDIR/orvandi-$(id -u)"
program="${ORV_PROGRAM_DIR:?}/orvandi"

# The folders of editor process $1 in the private folder.
folders_of() { find "$priv" -mindepth 1 -maxdepth 1 -type d -name "proc-$1-*"; }

# A white 48 x 48 icon of 24 bits.
/usr/bin/python3 - "$work/a.ico" "$work/b.ico" <<'EOF'
import struct, sys
side = 48
block = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 24, 0, 0, 0, 0, 0, 0)
block += b'\xff' * (side * side * 3) + bytes(side * side // 8)
for path in sys.argv[1:]:
    open(path, 'wb').write(struct.pack('<HHHBBBBHHII', 0, 1, 1, side, side, 0, 0, 1, 24,
                                       len(block), 22) + block)
EOF

for attempt in 1 2 3; do
  start_editor "$d1" "$work/a.ico"
  a=$app wa=$win
  start_editor "$d2" "$work/b.ico"
  b=$app wb=$win
  [ "$wa" = "$wb" ] && break
  kill -9 "$a" "$b"
  wait "$a" "$b" || true
done
[ "$wa" = "$wb" ] || fail "the two windows have different X ids ($wa, $wb): nothing to tell apart"

stroke "$d1" "$wa" -120 -120 120 -120
before=$(stamp "$work/a.ico")
keys "$d1" "$wa" ctrl+s
wait_for changed "$work/a.ico" "$before" || fail "the first save wrote nothing"
cp "$work/a.ico" "$work/a1.ico"
stroke "$d1" "$wa" -120 60 120 60
stroke "$d2" "$wb" 0 -150 0 150

# Undo in A brings back A's first stroke, which Save then writes.
keys "$d1" "$wa" ctrl+z
sleep 0.3
before=$(stamp "$work/a.ico")
keys "$d1" "$wa" ctrl+s
wait_for changed "$work/a.ico" "$before" || fail "Ctrl+S after the undo saved nothing"
cmp -s "$work/a.ico" "$work/a1.ico" || fail "undo in A brought back another picture"
[ "$(folders_of "$a" | wc -l)" = 1 ] || fail "editor A has no folder of its own"
[ "$(folders_of "$b" | wc -l)" = 1 ] || fail "editor B has no folder of its own"
find "$(folders_of "$a")" -name '*Z_Z2.rgb' | grep -q . || fail "A's second stroke wrote no step file"

# SIGTERM ends A at once and removes its step files; B's stay while B runs.
kill -TERM "$a"
status=0
wait "$a" || status=$?
[ "$status" = 143 ] || fail "A did not end as SIGTERM ends a program (status $status)"
[ -z "$(folders_of "$a")" ] || fail "SIGTERM left A's step files"
[ -n "$(folders_of "$b")" ] || fail "B's step files went with A's"

# A killed editor cannot clean up; the next editor to start removes what it left.
kill -KILL "$b"
wait "$b" || true
[ -n "$(folders_of "$b")" ] || fail "the killed editor left no folder: nothing to sweep"
start_editor "$d2"
c=$app
[ -z "$(folders_of "$b")" ] || fail "the killed editor's step files are still there"
[ "$(folders_of "$c" | wc -l)" = 1 ] || fail "editor C has no folder of its own"
kill -HUP "$c"
status=0
wait "$c" || status=$?
[ "$status" = 129 ] || fail "C did not end as SIGHUP ends a program (status $status)"
[ -z "$(find "$priv" -mindepth 1)" ] || fail "files left in the private folder: $(ls "$priv")"

# TMPDIR a file: the step files go to the system's temporary folder, none to the working one.
mkdir "$work/cwd"
touch "$work/not-a-folder"
cd "$work/cwd"
TMPDIR="$work/not-a-folder" start_editor "$d1" "$work/b.ico"
cd - >/dev/null
d=$app
stroke "$d1" "$win" -120 -120 120 -120
find "/tmp/orvandi-$(id -u)" -maxdepth 2 -path "*/proc-$d-*/*Z_Z1.rgb" | grep -q . ||
  fail "with TMPDIR a file, no step file in /tmp/orvandi-$(id -u)"
[ -z "$(ls -A "$work/cwd")" ] || fail "step files in the working folder: $(ls "$work/cwd")"
kill -TERM "$d"
wait "$d" 2>/dev/null || true
[ -z "$(find "/tmp/orvandi-$(id -u)" -maxdepth 1 -name "proc-$d-*")" ] ||
  fail "SIGTERM left the step files in /tmp"

# No folder at all (TMPDIR missing, /tmp read-only): each step says it cannot create its file,
# nothing is written, and Ctrl+Z has nothing to undo.
if unshare -rm true 2>/dev/null; then
  cd "$work/cwd"
  TMPDIR="$work/none" DISPLAY=$d1 unshare -rm sh -c \
    'mount --bind "$1" "$1" && mount --rbind /tmp /tmp && mount -o remount,bind,ro /tmp &&
     shift && exec "$@"' sh "$work" "$program" "$work/b.ico" >>"$work/out.txt" 2>&1 &
  e=$!
  cd - >/dev/null
  apps+=("$e")
  we=$(DISPLAY=$d1 wait_for_window '^Zembrani Orvandi 3\.0 - ' 30) ||
    fail "no editor window without a temporary folder"
  sleep 0.5
  stroke "$d1" "$we" 0 0 1 0
  box=$(DISPLAY=$d1 wait_for_window '^Zembrani Orvandi$' 10) ||
    fail "a step without a temporary folder said nothing"
  DISPLAY=$d1 xdotool windowfocus --sync "$box" key Return
  sleep 0.3
  before=$(stamp "$work/b.ico")
  cp "$work/b.ico" "$work/b0.ico"
  keys "$d1" "$we" ctrl+z
  sleep 0.3
  keys "$d1" "$we" ctrl+s
  wait_for changed "$work/b.ico" "$before" || fail "Ctrl+S without a temporary folder saved nothing"
  cmp -s "$work/b.ico" "$work/b0.ico" && fail "Ctrl+Z without step files took the stroke back"
  [ -z "$(ls -A "$work/cwd")" ] || fail "step files in the working folder: $(ls "$work/cwd")"
  [ -z "$(find "$work" -name '*Z_Z*')" ] || fail "step files written: $(find "$work" -name '*Z_Z*')"
  kill -9 "$e"
else
  echo "no mount namespace here: the case without any temporary folder is left out" >&2
fi

# A save in place (the name leaves no room for a file beside it) killed while it writes: the
# next editor to start puts back the old bytes, or keeps the new ones if the save was whole.
big="$work/$(printf 'n%.0s' $(seq 250)).ico"
/usr/bin/python3 - "$big" <<'EOF2'
import struct, sys
side, count = 1024, 4
block = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
block += bytes([200, 180, 160, 255]) * (side * side) + bytes(side * side // 8)
out = struct.pack('<HHH', 0, 1, count)
for i in range(count):
    out += struct.pack('<BBBBHHII', 0, 0, 0, 0, 1, 32, len(block), 6 + 16 * count + i * len(block))
open(sys.argv[1], 'wb').write(out + block * count)
EOF2
cp "$big" "$work/old.ico"
records() { saves_in_flight "$XDG_STATE_HOME/orvandi"; }
no_records() { [ "$(records)" = 0 ]; }
# Starts an editor on the big file, draws and presses Ctrl+S; with a delay in microseconds, kills
# the editor that long after the file began to change.
save_big() {
  local killer=
  start_editor "$d1" "$big"
  stroke "$d1" "$win" 0 0 1 0
  if [ -n "${1:-}" ]; then
    kill_once_written "$app" "$1" "$big"
    sleep 0.2
  fi
  keys "$d1" "$win" ctrl+s
  if [ -n "$killer" ]; then
    wait "$killer" || fail "the save of the big file did not begin"
    wait "$app" 2>/dev/null || true
  fi
}
before=$(stamp "$big")
save_big
wait_for changed "$big" "$before" || fail "the save of the big file wrote nothing"
wait_for no_records || fail "the whole save left its journal"
cp "$big" "$work/new.ico"
kill -9 "$app"
cmp -s "$work/new.ico" "$work/old.ico" && fail "the stroke changed nothing"
olds=0
for delay in 0 500 1000 2000 5000 20000; do
  cp "$work/old.ico" "$big"
  save_big "$delay"
  DISPLAY=$d1 ORV_EXIT_ON_FIRST_PAINT=1 timeout 60 "$program" "$big" >>"$work/out.txt" 2>&1 ||
    fail "the editor did not start after the killed save"
  if cmp -s "$big" "$work/old.ico"; then
    olds=$((olds + 1))
  else
    cmp -s "$big" "$work/new.ico" ||
      fail "killed $delay us after the file began to change, it is neither old nor new"
  fi
  no_records || fail "the killed save's journal stayed"
done
echo "saves killed 0-20 ms after the file began to change: $olds of 6 came back old"
[ -z "$(find "$work" -maxdepth 1 -name '.*.ico.*')" ] || fail "a new file stayed beside the target"
apps=()
echo "editor undo files end-to-end: ok"
