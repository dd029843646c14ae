#!/usr/bin/env bash
# Saves in place cut short by a kill of the real editor, then what a user does before the next
# start of any program (here the converter, opening nothing): the user's own write is kept; a
# file renamed, or moved aside behind a link, gets its old bytes back where it is, whatever
# TMPDIR says then. Two editors saving one file in place never mix their versions. Under a
# file-size limit the editor says the write failed and goes on; where locks are refused nothing
# is left behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb
d1=$DISPLAY
start_xvfb
d2=$DISPLAY

state="$XDG_STATE_HOME/orvandi"
editor="${ORV_PROGRAM_DIR:?}/orvandi"
converter="$ORV_PROGRAM_DIR/_morphex"

records() { saves_in_flight "$state"; }
no_records() { [ "$(records)" = 0 ]; }

# The message box titled $2 (by default the editor's) on display $1, answered with Return;
# fails when none shows.
answer_box() {
  local box
  box=$(DISPLAY=$1 wait_for_window "^${2:-Zembrani Orvandi}\$" 10) || return 1
  DISPLAY=$1 xdotool windowfocus --sync "$box" key Return
  sleep 0.3
}
# The next start of a program: the converter, opening nothing.
next_start() {
  DISPLAY=$d1 ORV_EXIT_ON_FIRST_PAINT=1 timeout 60 "$converter" "$@" >>"$work/out.txt" 2>&1 ||
    fail "the converter did not start"
}

# Icons of 32 bits: four 1024 x 1024 images (16 MB, a save long enough to be cut), and one
# small one; a PNG for icotool.
/usr/bin/python3 - "$work" <<'EOF'
import struct, sys, zlib
def icon(path, side, count, colour):
    block = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    block += bytes(colour) * (side * side) + bytes(side * side // 8)
    out = struct.pack('<HHH', 0, 1, count)
    for i in range(count):
        out += struct.pack('<BBBBHHII', side % 256, side % 256, 0, 0, 1, 32, len(block),
                           6 + 16 * count + i * len(block))
    open(path, 'wb').write(out + block * count)
icon(sys.argv[1] + '/old.ico', 1024, 4, [200, 180, 160, 255])
icon(sys.argv[1] + '/user.ico', 1024, 2, [20, 40, 60, 255])
icon(sys.argv[1] + '/small.ico', 48, 1, [255, 255, 255, 255])
rows = b''.join(b'\0' + bytes([10, 200, 30, 255]) * 32 for _ in range(32))
chunk = lambda kind, data: (struct.pack('>I', len(data)) + kind + data +
                            struct.pack('>I', zlib.crc32(kind + data)))
open(sys.argv[1] + '/p.png', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 32, 32, 8, 6, 0, 0, 0)) +
    chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
EOF

# A name that leaves no room for a file beside it: the editor saves it in place.
big="$work/$(printf 'n%.0s' $(seq 250)).ico"

# What a whole save of the stroke writes.
cp "$work/old.ico" "$big"
start_editor "$d1" "$big"
stroke "$d1" "$win" 0 -400 0 400
before=$(stamp "$big")
keys "$d1" "$win" ctrl+s
wait_for changed "$big" "$before" || fail "the save of the big file wrote nothing"
wait_for no_records || fail "the whole save left its journal"
kill -9 "$app"
wait "$app" 2>/dev/null || true
cp "$big" "$work/new.ico"
cmp -s "$work/new.ico" "$work/old.ico" && fail "the stroke changed nothing"
# Where the stroke's bytes begin: a kill soon after the write passes there cuts it within them.
first_change=$( (cmp "$work/old.ico" "$work/new.ico" || true) | awk '{print $5 - 1}')

# Leaves $big half written by a killed save in place, with its journal waiting: neither its
# old bytes nor its new ones.
cut_save() {
  local delay
  for delay in 0 100 0 200 0 300 50 0; do
    cp "$work/old.ico" "$big"
    start_editor "$d1" "$big"
    stroke "$d1" "$win" 0 -400 0 400
    kill_once_written "$app" "$delay" "$big" "$first_change" "$work/new.ico"
    sleep 0.2
    keys "$d1" "$win" ctrl+s
    wait "$killer" || fail "the save of the big file did not begin"
    wait "$app" 2>/dev/null || true
    if [ "$(records)" = 1 ] && ! cmp -s "$big" "$work/old.ico" && ! cmp -s "$big" "$work/new.ico"
    then
      return 0
    fi
    # Killed too late (the save was whole) or before the write reached the stroke: once more.
    next_start
  done
  fail "no kill left the file half written"
}

# 1. The user's own write after the kill, before the next start: it is what the file holds.
cut_save
cp "$work/user.ico" "$big"
next_start
cmp -s "$big" "$work/user.ico" || fail "a copy over the half-written file was undone"
no_records || fail "the record stayed after the user's copy"

cut_save
rm "$big"
cp "$work/user.ico" "$big"
next_start
cmp -s "$big" "$work/user.ico" || fail "a new file at the name was undone"
no_records || fail "the record stayed after rm and cp"

icotool -c -o "$work/icotool.ico" "$work/p.png"
cut_save
icotool -c -o "$big" "$work/p.png"
next_start
cmp -s "$big" "$work/icotool.ico" || fail "what icotool wrote was undone"
no_records || fail "the record stayed after icotool's write"

# 2. Moved before the next start: the old bytes go back where the file is.
cut_save
mv "$big" "$work/renamed.ico"
next_start
cmp -s "$work/renamed.ico" "$work/old.ico" || fail "the renamed file stayed half written"
[ ! -e "$big" ] || fail "the old name came back"
no_records || fail "the record stayed after the renamed file was put right"
rm "$work/renamed.ico"

mkdir -p "$work/aside"
cut_save
mv "$big" "$work/aside/moved.ico"
ln -s "$work/aside/moved.ico" "$big"
next_start
cmp -s "$work/aside/moved.ico" "$work/old.ico" || fail "the file behind the link stayed half written"
[ -L "$big" ] || fail "the link is gone"
no_records || fail "the record stayed after the file behind the link was put right"
rm "$big"

cut_save
TMPDIR="$work/another-tmp" next_start
cmp -s "$big" "$work/old.ico" || fail "a start with another TMPDIR left the file half written"
no_records || fail "the record stayed after a start with another TMPDIR"

# 3. Two editors save the file in place. A is stopped while its journal fills; B's save waits
# for it. A is let go and killed 3 ms into its write; B then saves whole.
# B's version, as a save alone writes it.
cp "$work/old.ico" "$big"
start_editor "$d2" "$big"
stroke "$d2" "$win" 20 -400 20 400
before=$(stamp "$big")
keys "$d2" "$win" ctrl+s
wait_for changed "$big" "$before" || fail "B's version was not saved"
wait_for no_records || fail "B's version left its journal"
kill -9 "$app"
wait "$app" 2>/dev/null || true
cp "$big" "$work/b.ico"
cp "$work/old.ico" "$big"
start_editor "$d1" "$big"
a=$app wa=$win
start_editor "$d2" "$big"
b=$app wb=$win
stroke "$d1" "$wa" -20 -400 -20 400
stroke "$d2" "$wb" 20 -400 20 400
stop_once_journal_fills "$state" "$a"
sleep 0.2
keys "$d1" "$wa" ctrl+s
wait "$stopper" || fail "A's journal did not fill"
keys "$d2" "$wb" ctrl+s
sleep 1
cmp -s "$big" "$work/old.ico" || fail "B wrote the file while A held it"
kill_once_written "$a" 3000 "$big"
wait_for test -e "$work/watching" || fail "the watch of A's write did not begin"
kill -CONT "$a"
wait "$killer" || fail "A's write did not begin"
wait "$a" 2>/dev/null || true
# B settles A's journal, then writes with a journal of its own.
settled() { no_records && sleep 1 && no_records; }
wait_for settled || fail "B's save did not end"
cmp -s "$big" "$work/b.ico" || fail "two saves in place mixed their versions"
kill -9 "$b"
wait "$b" 2>/dev/null || true
next_start
cmp -s "$big" "$work/b.ico" || fail "the next start changed B's save"

# 4. Under a file-size limit of 1 MB a step file of the 1024 x 1024 image cannot be written,
# nor the save: the editor says so each time and goes on; nothing partial stays.
cp "$work/old.ico" "$big"
(
  ulimit -f 1000
  exec env DISPLAY="$d1" "$editor" "$big"
) >>"$work/out.txt" 2>&1 &
app=$!
apps+=("$app")
win=$(DISPLAY=$d1 wait_for_window '^Zembrani Orvandi 3\.0 - ' 30) ||
  fail "no editor window under the file-size limit"
sleep 0.5
stroke "$d1" "$win" 0 0 1 0
kill -0 "$app" 2>/dev/null || fail "a stroke under the file-size limit ended the editor"
answer_box "$d1" || fail "a step file cut short by the limit said nothing"
keys "$d1" "$win" ctrl+s
answer_box "$d1" 错误 || fail "a save cut short by the limit said nothing"
kill -0 "$app" 2>/dev/null || fail "a save under the file-size limit ended the editor"
cmp -s "$big" "$work/old.ico" || fail "the save under the limit changed the file"
no_records || fail "the save under the limit left its journal"
[ -z "$(find "$TMPDIR" -name '*Z_Z*')" ] || fail "a cut-short step file stayed"
kill -9 "$app"
wait "$app" 2>/dev/null || true

# 5. A file system that refuses locks (a shim refusing flock): a stroke and a save leave no
# folder or record behind.
if cc -shared -fPIC -o "$work/noflock.so" -x c - <<'EOF' 2>/dev/null; then
#include <errno.h>
int flock(int fd, int operation) { (void)fd; (void)operation; errno = ENOLCK; return -1; }
EOF
  rm -rf "$TMPDIR"/* "$state"
  cp "$work/small.ico" "$work/s.ico"
  before=$(stamp "$work/s.ico")
  DISPLAY=$d1 LD_PRELOAD="$work/noflock.so" ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}" \
    "$editor" "$work/s.ico" >>"$work/out.txt" 2>&1 &
  app=$!
  apps+=("$app")
  win=$(DISPLAY=$d1 wait_for_window '^Zembrani Orvandi 3\.0 - ' 30) ||
    fail "no editor window without locks"
  sleep 0.5
  stroke "$d1" "$win" 0 0 1 0
  answer_box "$d1" || true
  keys "$d1" "$win" ctrl+s
  wait_for changed "$work/s.ico" "$before" || fail "the save without locks wrote nothing"
  kill -9 "$app"
  wait "$app" 2>/dev/null || true
  left=$(find "$TMPDIR" "$XDG_STATE_HOME" -mindepth 1 \( -name 'proc-*' -o -name 'save-*' \) \
    2>/dev/null || true)
  [ -z "$left" ] || fail "left where locks are refused: $left"
else
  echo "no C compiler here: the case without locks is left out" >&2
fi

apps=()
echo "saves cut short end-to-end: ok"
