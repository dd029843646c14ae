#!/usr/bin/env bash
# A save in place of the real editor killed midway, then the file's world changes before the next
# start: a folder of its path renamed, the file moved out of its folder, its folder gone for a
# while, its file system unmounted or back under another device. The next start puts the old
# bytes back wherever the file is found, keeps them while its folder is away and writes them out
# where the file is gone. A program reading the file while another's start puts it back reads
# one version; a save waiting for another's lock gives up after a few seconds and keeps its edits.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
self="$here/$(basename "$0")"
source "$here/xvfb.sh"
converter="${ORV_PROGRAM_DIR:?}/_morphex"
extractor="$ORV_PROGRAM_DIR/_vextor"
# A name that leaves no room for a file beside it: the editor saves it in place.
name="$(printf 'n%.0s' $(seq 250)).ico"

records() { saves_in_flight "$XDG_STATE_HOME/orvandi"; }
no_records() { [ "$(records)" = 0 ]; }

# The next start of a program (the converter, opening nothing); its output in start.txt.
next_start() {
  local status=0
  DISPLAY=$d1 ORV_EXIT_ON_FIRST_PAINT=1 timeout 60 "$converter" >"$work/start.txt" 2>&1 ||
    status=$?
  cat "$work/start.txt" >>"$work/out.txt"
  [ "$status" = 0 ] || fail "the converter did not start (status $status)"
}
# Whether the last start said line $1, whole.
said() { grep -qxF -- "$1" "$work/start.txt"; }
said_nothing_of() { ! grep -qF -- "$1" "$work/start.txt"; }

# The records of saves in place whose old bytes are all in their journal: a start puts them back.
journals() {
  local r n=0
  for r in "$XDG_STATE_HOME/orvandi"/save-*; do
    [ "$(od -An -j8 -N8 -tu4 "$r" 2>/dev/null | tr -s ' ')" = " 2 1" ] && n=$((n + 1))
  done
  echo "$n"
}

# Leaves file $1 (made of old.ico) half written by a killed save in place of the stroke, with its
# journal waiting.
cut_save() {
  local delay page=$((first_change / 4096 + 2))
  for delay in 0 100 0 200 0 300 50 0; do
    cp "$fix/old.ico" "$1"
    start_editor "$d1" "$1"
    stroke "$d1" "$win" 0 -400 0 400
    kill_once_written "$app" "$delay" "$1" "$first_change" "$fix/new.ico"
    sleep 0.2
    keys "$d1" "$win" ctrl+s
    wait "$killer" || fail "the save of $1 did not begin"
    wait "$app" 2>/dev/null || true
    if [ "$(records)" = 1 ] && [ "$(journals)" = 1 ]; then
      # Killed once the write was whole, before its journal went (busy cores, a fast file
      # system): the file then gets what a write cut a page after the stroke's start leaves.
      if cmp -s "$1" "$fix/new.ico"; then
        dd if="$fix/old.ico" of="$1" bs=4096 skip="$page" seek="$page" conv=notrunc status=none
      fi
      if ! cmp -s "$1" "$fix/old.ico" && ! cmp -s "$1" "$fix/new.ico"; then
        cp "$1" "$fix/mixed.ico"
        return 0
      fi
    fi
    # Killed after the journal went, or before the write reached the stroke: once more.
    next_start
  done
  fail "no kill left $1 half written"
}

kept_line() {
  echo "_morphex: the folder of \"$1\" is not there; the bytes the file had before a save of it was cut short are kept until it is back."
}

# 3 and 4, run in a mount namespace of their own: the file's folder is a mount point. The
# mount points lie in the outer test's folder, which outlives the namespace.
mount_cases() {
  local big="$outer/mnt/$name"
  mkdir -p "$outer/store" "$outer/store2" "$outer/mnt"
  mount -t tmpfs -o size=64m tmpfs "$outer/store"
  mount --bind "$outer/store" "$outer/mnt"

  # 3. Unmounted at the next start: the record waits, and says so; mounted again, the file is
  # put right.
  cut_save "$big"
  umount "$outer/mnt"
  next_start
  [ "$(records)" = 1 ] || fail "the record went while the file's file system was away"
  said "$(kept_line "$big")" || fail "no word of the kept bytes: $(cat "$work/start.txt")"
  cmp -s "$outer/store/$name" "$fix/mixed.ico" || fail "the file was written while away"
  mount --bind "$outer/store" "$outer/mnt"
  next_start
  cmp -s "$big" "$fix/old.ico" || fail "the file mounted again stayed half written"
  no_records || fail "the record stayed after the file was put right"
  said_nothing_of "$big" || fail "the start that put it right said: $(cat "$work/start.txt")"

  # 4. Back under another device: a copy of the file system mounted at the same path.
  cut_save "$big"
  umount "$outer/mnt"
  mount -t tmpfs -o size=64m tmpfs "$outer/store2"
  cp -a "$outer/store/." "$outer/store2/"
  mount --bind "$outer/store2" "$outer/mnt"
  [ "$(stat -c %d "$big")" != "$(stat -c %d "$outer/store/$name")" ] ||
    fail "the copy has the device of the first file system"
  next_start
  cmp -s "$big" "$fix/old.ico" || fail "the file back under another device stayed half written"
  no_records || fail "the record stayed after the file under another device was put right"
}

# The namespace's run: a home and folder of its own, the outer test's fixtures and display.
if [ "${1:-}" = mounts ]; then
  mount_cases
  exit 0
fi

start_xvfb
d1=$DISPLAY
start_xvfb
d2=$DISPLAY
state="$XDG_STATE_HOME/orvandi"
# The fixtures lie apart from the folders the cases search.
fix="$work/fix"
mkdir "$fix"
export fix d1 outer="$work"

# An icon of 32 bits: four 1024 x 1024 images (16 MB, a save long enough to be cut).
/usr/bin/python3 - "$fix/old.ico" <<'EOF'
import struct, sys
side, count = 1024, 4
block = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
block += bytes([200, 180, 160, 255]) * (side * side) + bytes(side * side // 8)
out = struct.pack('<HHH', 0, 1, count)
for i in range(count):
    out += struct.pack('<BBBBHHII', 0, 0, 0, 0, 1, 32, len(block), 6 + 16 * count + i * len(block))
open(sys.argv[1], 'wb').write(out + block * count)
EOF

# What whole saves write: the stroke that is cut short (new.ico), and the two editors' strokes
# of case 6 (a.ico, b.ico), each over the old file.
mkdir "$work/ref"
ref="$work/ref/$name"
for made in "new 0 $d1" "a -20 $d1" "b 20 $d2"; do
  read -r out x display <<<"$made"
  cp "$fix/old.ico" "$ref"
  start_editor "$display" "$ref"
  stroke "$display" "$win" "$x" -400 "$x" 400
  before=$(stamp "$ref")
  keys "$display" "$win" ctrl+s
  wait_for changed "$ref" "$before" || fail "the save of $out.ico wrote nothing"
  wait_for no_records || fail "the whole save of $out.ico left its journal"
  kill -9 "$app"
  wait "$app" 2>/dev/null || true
  cp "$ref" "$fix/$out.ico"
  cmp -s "$fix/$out.ico" "$fix/old.ico" && fail "the stroke of $out.ico changed nothing"
done
rm -r "$work/ref"
# Where the stroke's bytes begin: a kill soon after the write passes there cuts it within them.
first_change=$( (cmp "$fix/old.ico" "$fix/new.ico" || true) | awk '{print $5 - 1}')
export first_change

# 1. A folder of the path renamed before the next start (the file's own, or one above it): the
# file is put right where it is now.
for row in "r1 r1 r1-renamed" "r2/sub r2 r2-renamed"; do
  read -r folder renamed to <<<"$row"
  mkdir -p "$work/$folder"
  cut_save "$work/$folder/$name"
  mv "$work/$renamed" "$work/$to"
  next_start
  now="$work/$to${folder#"$renamed"}/$name"
  cmp -s "$now" "$fix/old.ico" || fail "under $to, the file stayed half written"
  no_records || fail "the record stayed after the file under $to was put right"
  rm -r "$work/$to"
done

# The folder moved out of reach: the record waits, and says so; moved back, the file is put right.
mkdir -p "$work/r3" "$work/far/away"
cut_save "$work/r3/$name"
mv "$work/r3" "$work/far/away/"
next_start
[ "$(records)" = 1 ] || fail "the record went while the file's folder was away"
said "$(kept_line "$work/r3/$name")" || fail "no word of the kept bytes: $(cat "$work/start.txt")"
cmp -s "$work/far/away/r3/$name" "$fix/mixed.ico" || fail "the file out of reach was written"
mv "$work/far/away/r3" "$work/"
next_start
cmp -s "$work/r3/$name" "$fix/old.ico" || fail "the folder moved back held a half-written file"
no_records || fail "the record stayed after the folder came back"
rm -r "$work/r3" "$work/far"

# 2. The file moved to another folder: its folder is there without it, so the old bytes are
# written out whole, under its name in the state folder, and the start says where. The second
# time that name is taken (by a file the user changed since), and another is found.
mkdir -p "$work/r4" "$work/elsewhere"
rescued="$state/rescued/$name"
said_rescued="_morphex: \"$work/r4/$name\" is no longer where a save of it that was cut short left it; the bytes it had before that save are in \""
for round in 1 2; do
  cut_save "$work/r4/$name"
  mv "$work/r4/$name" "$work/elsewhere/moved.ico"
  next_start
  line=$(grep -F -- "$said_rescued" "$work/start.txt") ||
    fail "round $round: no word of the rescued bytes ($(records) records left); the start said: $(cat "$work/start.txt")"
  out=${line#"$said_rescued"}
  out=${out%'".'}
  [ "$line" = "$said_rescued$out\"." ] && [ "$(dirname "$out")" = "$state/rescued" ] ||
    fail "round $round: the start said: $line"
  if [ "$round" = 1 ]; then
    [ "$out" = "$rescued" ] || fail "the old bytes went to $out, not under the file's name"
  else
    [ "$out" != "$rescued" ] || fail "the second rescue took the first one's name"
  fi
  cmp -s "$out" "$fix/old.ico" || fail "round $round: the old bytes are not in $out"
  cmp -s "$work/elsewhere/moved.ico" "$fix/mixed.ico" || fail "the moved file was written"
  no_records || fail "round $round: the record stayed after its bytes were written out"
  if [ "$round" = 1 ]; then cp "$fix/new.ico" "$rescued"; fi
done
cmp -s "$rescued" "$fix/new.ico" || fail "the second rescue wrote over the first one's name"
rm -r "$work/r4" "$work/elsewhere" "$state/rescued"

# 3 and 4: the folder a mount point, in a mount namespace of the test's own.
mkdir "$work/probe"
if unshare -rm mount -t tmpfs tmpfs "$work/probe" 2>/dev/null; then
  DISPLAY=$d1 unshare -rm bash "$self" mounts || exit 1
else
  echo "no mount namespace here: the cases of an unmounted folder are left out" >&2
fi

# 5. The extractor's start puts the old bytes back while the editor starts on the file: the
# editor reads one version, so its stroke saved over it is a whole save of the stroke over the
# old file.
mkdir "$work/r5"
big="$work/r5/$name"
for delay in 0 0.005 0.01 0.025; do
  cut_save "$big"
  DISPLAY=$d2 ORV_EXIT_ON_FIRST_PAINT=1 timeout 60 "$extractor" >>"$work/out.txt" 2>&1 &
  ext=$!
  apps+=("$ext")
  sleep "$delay"
  start_editor "$d1" "$big"
  wait "$ext" || fail "the extractor did not start"
  stroke "$d1" "$win" 0 -400 0 400
  before=$(stamp "$big")
  keys "$d1" "$win" ctrl+s
  wait_for changed "$big" "$before" || fail "the save after a start $delay s later wrote nothing"
  wait_for no_records || fail "the save after a start $delay s later left its journal"
  kill -9 "$app"
  wait "$app" 2>/dev/null || true
  cmp -s "$big" "$fix/new.ico" ||
    fail "an editor started $delay s after the extractor read a file of several versions"
done

# 6. Two editors save the file in place: A is stopped while its journal fills and holds the file;
# B's save gives up after a few seconds, says so, and keeps its edits for a later save.
cp "$fix/old.ico" "$big"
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
error_box() { DISPLAY=$d2 xdotool search --onlyvisible --name '^错误$' | head -1 | grep .; }
started=$(date +%s%N)
keys "$d2" "$wb" ctrl+s
box=$(DISPLAY=$d2 wait_for_window '^错误$' 10) ||
  fail "B's save, waiting for A's, said nothing within 10 s"
waited=$((($(date +%s%N) - started) / 1000000))
[ "$(DISPLAY=$d2 xdotool getwindowpid "$box")" = "$b" ] || fail "the message box is not B's"
[ "$waited" -ge 2000 ] || fail "B gave up after $waited ms, without waiting for A's save"
cmp -s "$big" "$fix/old.ico" || fail "the file changed while A held it"
DISPLAY=$d2 xdotool windowfocus --sync "$box" key Return
wait_for eval '! error_box' || fail "B's message box did not answer Return"
kill -CONT "$a"
wait_for cmp -s "$big" "$fix/a.ico" || fail "A's save, let go, did not write A's version"
wait_for no_records || fail "A's save left its journal"
before=$(stamp "$big")
keys "$d2" "$wb" ctrl+s
wait_for changed "$big" "$before" || fail "B's second save wrote nothing"
wait_for no_records || fail "B's second save left its journal"
cmp -s "$big" "$fix/b.ico" || fail "B's second save did not write B's version"
kill -9 "$a" "$b"
wait "$a" "$b" 2>/dev/null || true

echo "saves found again end-to-end: ok"
