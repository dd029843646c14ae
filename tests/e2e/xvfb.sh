# Sourced by the end-to-end tests: starts an Xvfb of its own on a free display, exports DISPLAY,
# and stops it when the test's shell exits; drives the editor's window with strokes and keys; and
# the small checks the tests share.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
  trap 'kill $XVFB_PID 2>/dev/null' EXIT
}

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

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs its arguments until they succeed, for up to ten seconds.
wait_for() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# A file's identity, modification time and size, and whether they moved from a stamp taken before.
stamp() { stat -c '%i %y %s' "$1"; }
changed() { [ "$(stamp "$1")" != "$2" ]; }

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
