# Sourced by the end-to-end tests. Sourcing it makes the test's folder, $work, and gives the test a
# home of its own there (HOME, the XDG folders and TMPDIR inside $work, and no D-Bus session), so
# that nothing a program writes lands in the user's home or temporary folder. When the test's
# shell exits, the programs in `apps` are ended, the test's own `cleanup` runs if it defines one
# (in place of a trap of its own), every Xvfb of start_xvfb stops and $work goes.
work=$(mktemp -d)
export HOME="$work/home" TMPDIR="$work/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$HOME/runtime" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
mkdir -p "$HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Under the leak checker, what the desktop libraries keep at exit is theirs.
suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan_suppressions.txt"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
apps=()
xvfbs=()

# Whether process $1 has ended (a zombie has).
ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [ "${state:0:1}" = Z ]
}
# Ends the test's programs still running, SIGTERM first so that editors remove their step files
# (a stopped one is let go for it); only children of the test's shell, so no pid taken since by
# another process is hit.
end_test() {
  local p ours=()
  for p in "${apps[@]}"; do
    [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = $$ ] && ours+=("$p")
  done
  for p in "${ours[@]}"; do
    kill -CONT "$p" 2>/dev/null && kill -TERM "$p" 2>/dev/null || true
  done
  for p in "${ours[@]}"; do
    for _ in $(seq 20); do
      ended "$p" && break
      sleep 0.1
    done
    kill -KILL "$p" 2>/dev/null || true
  done
  if declare -F cleanup >/dev/null; then cleanup || true; fi
  for p in "${xvfbs[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap end_test EXIT

# Starts an Xvfb on a free display and exports DISPLAY for it, XVFB_PID being its process. Each
# call starts another; the caller keeps the DISPLAY of each.
start_xvfb() {
  local fifo display
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  xvfbs+=("$XVFB_PID")
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs its arguments until they succeed, for up to ten seconds.
wait_for() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# Prints the id of the first visible window on $DISPLAY whose name matches the pattern $1 (as
# `xdotool search --name` reads it), waiting for one up to $2 seconds (20 by default).
wait_for_window() {
  local id tries=$((${2:-20} * 10))
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# A file's identity, modification time and size, and whether they moved from a stamp taken before.
stamp() { stat -c '%i %y %s' "$1"; }
changed() { [ "$(stamp "$1")" != "$2" ]; }

# Starts the editor on display $1 with the arguments that follow, its output in $work/out.txt;
# sets app (also added to apps) and win, its main window.
start_editor() {
  local display=$1
  shift
  DISPLAY=$display "$ORV_PROGRAM_DIR/orvandi" "$@" >>"$work/out.txt" 2>&1 &
  app=$!
  apps+=("$app")
  # No client of ours connects before the editor: window ids follow the order in which clients
  # connect, so that editors alone on their displays get the same ones.
  wait_for connected "$app" || true
  win=$(DISPLAY=$display wait_for_window '^Zembrani Orvandi 3\.0 - ' 30) ||
    fail "no editor window on $display"
  sleep 0.5
}
# Whether process $1 has a socket open.
connected() { find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | grep -q .; }

# A stroke with the button held in the editor's window $2 on display $1, from ($3, $4) to ($5, $6)
# counted from the canvas's middle.
stroke() {
  local display=$1 window=$2
  eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
  # The 48 x 48 canvas at zoom 8 lies in the middle of the work space, left of the 192-pixel
  # column on the right.
  local cx=$((X + (WIDTH - 192 + 57) / 2)) cy=$((Y + HEIGHT / 2))
  DISPLAY=$display xdotool mousemove $((cx + $3)) $((cy + $4)) mousedown 1
  for step in 1 2 3 4; do
    DISPLAY=$display xdotool mousemove $((cx + $3 + ($5 - $3) * step / 4)) \
      $((cy + $4 + ($6 - $4) * step / 4))
    sleep 0.05
  done
  DISPLAY=$display xdotool mouseup 1
  sleep 0.3
}
# Keys $3... to window $2 on display $1, which is given the keyboard first.
keys() { DISPLAY=$1 xdotool windowfocus --sync "$2" key "${@:3}"; }

# The records of saves in flight in the state folder $1: a running program also keeps an empty
# record (no bytes, or a header of kind 0) for its next save, which is not counted.
saves_in_flight() {
  local r n=0
  for r in "$1"/save-*; do
    [ -s "$r" ] || continue
    [ "$(od -An -j8 -N4 -tu4 "$r" 2>/dev/null | tr -d ' ')" = 0 ] || n=$((n + 1))
  done
  echo "$n"
}

# Kills process $1 $2 microseconds after file $3 begins to change: where $4 is an offset, once the
# 64 bytes there are those of file $5 at that offset; else once its modification time moves
# ($work/watching shows the watch has begun). Sets killer.
kill_once_written() {
  rm -f "$work/watching"
  /usr/bin/python3 - "$3" "$1" "$2" "${4:-}" "${5:-}" "$work/watching" <<'EOF' &
import os, signal, sys, time
path, pid, delay, at = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) / 1e6, sys.argv[4]
give_up = time.monotonic() + 30
if at:
    at = int(at)
    with open(sys.argv[5], 'rb') as f:
        f.seek(at)
        want = f.read(64)
    fd = os.open(path, os.O_RDONLY)
    while os.pread(fd, 64, at) != want:
        if time.monotonic() > give_up:
            sys.exit(1)
else:
    before = os.stat(path).st_mtime_ns
    os.close(os.open(sys.argv[6], os.O_CREAT | os.O_WRONLY))
    while os.stat(path).st_mtime_ns == before:
        if time.monotonic() > give_up:
            sys.exit(1)
changed = time.monotonic()
while time.monotonic() - changed < delay:
    pass
os.kill(pid, signal.SIGKILL)
EOF
  killer=$!
  apps+=("$killer")
}

# Stops process $2 with SIGSTOP once a record in state folder $1 holds 1.25 MiB of a journal:
# its save in place is then midway through keeping the old bytes. Sets stopper.
stop_once_journal_fills() {
  /usr/bin/python3 - "$1" "$2" <<'EOF' &
import glob, os, signal, sys, time
give_up = time.monotonic() + 30
while time.monotonic() < give_up:
    for name in glob.glob(sys.argv[1] + '/save-*'):
        try:
            if os.stat(name).st_size >= 1310720:
                os.kill(int(sys.argv[2]), signal.SIGSTOP)
                sys.exit(0)
        except FileNotFoundError:
            pass
sys.exit(1)
EOF
  stopper=$!
  apps+=("$stopper")
}
