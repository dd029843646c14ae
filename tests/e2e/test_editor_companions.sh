#!/bin/bash
# From a program folder whose path holds blanks and quotes, the editor starts both companion
# programs without arguments, leaves them running when it closes, and hands the web and
# mail addresses to the desktop's opener (menu, toolbar and about box).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  for f in "$work"/*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
  rm -rf "$work"
}
trap 'cleanup; kill $XVFB_PID 2>/dev/null' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"

folder="$work/Program Files/Zembra's \"Orvandi\""
mkdir -p "$folder"
cp -r "$ORV_PROGRAM_DIR/." "$folder/"
for p in _vextor _morphex; do
  rm -f "$folder/$p"
  cat >"$folder/$p" <<STUB
#!/bin/sh
echo "\$#" >>"$work/$p.log"
echo \$\$ >"$work/$p.\$\$.pid"
exec sleep 300
STUB
  chmod +x "$folder/$p"
done
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >>"$work/open.log"
STUB
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits until file $1 has $2 lines.
wait_lines() {
  for _ in $(seq 1 100); do
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 has $( [ -f "$1" ] && wc -l <"$1" || echo 0) lines, expected $2"
}
find_window() {  # name
  for _ in $(seq 1 100); do
    w=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  fail "no window named $1"
}

"$folder/orvandi" &
editor_pid=$!
main=$(find_window "^Zembrani Orvandi 3.0 - ")
xdotool windowfocus --sync "$main"
sleep 0.5

menu() {  # keys after the menu's Alt key
  xdotool windowfocus --sync "$main"
  xdotool key "$@"
  sleep 0.3
}

menu alt+t Return                 # 提取/替换 EXE 图标
wait_lines "$work/_vextor.log" 1
menu alt+t Down Return            # 转换图片为图标
wait_lines "$work/_morphex.log" 1
menu alt+h Down Return            # Orvandi 在 Web
wait_lines "$work/open.log" 1
menu alt+h Down Down Return       # 写信给我们
wait_lines "$work/open.log" 2
menu alt+h Up Return              # 关于
about=$(find_window "^关于 Zembrani Orvandi\$")
xdotool mousemove --window "$about" 100 70 click 1
wait_lines "$work/open.log" 3
xdotool search --name "^关于 Zembrani Orvandi\$" >/dev/null || fail "the about box closed"
xdotool windowfocus --sync "$about"
xdotool key Return
sleep 0.3

[ "$(sort -u "$work/_vextor.log")" = 0 ] || fail "_vextor got arguments: $(cat "$work/_vextor.log")"
[ "$(sort -u "$work/_morphex.log")" = 0 ] || fail "_morphex got arguments: $(cat "$work/_morphex.log")"
expected="https://zembra.example/orvandi/
mailto:orvandi@zembra.example
https://zembra.example/orvandi/"
[ "$(cat "$work/open.log")" = "$expected" ] || fail "opened: $(cat "$work/open.log")"

# The companions outlive the editor.
menu alt+f x
for _ in $(seq 1 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor_pid" 2>/dev/null && fail "the editor did not close"
editor_pid=
for f in "$work"/_vextor.*.pid "$work"/_morphex.*.pid; do
  kill -0 "$(cat "$f")" 2>/dev/null || fail "$(basename "$f") ended with the editor"
done
echo "ok: companions started from a quoted path, addresses opened"
