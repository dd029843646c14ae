# Sourced by the end-to-end tests: starts an Xvfb of its own on a free display,
# exports DISPLAY, and stops it when the test's shell exits.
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
