#!/bin/bash
# From a program folder whose path holds blanks and quotes, the editor starts both companion
# programs without arguments, leaves them running when it closes, and hands the web and
# mail addresses to the desktop's opener (menu, toolbar and about box).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
start_xvfb

# The stand-ins the editor started.
cleanup() {
  for f in "$work"/*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
}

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

has_lines() { [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; }
# Waits until file $1 has $2 lines.
wait_lines() {
  wait_for has_lines "$1" "$2" ||
    fail "$1 has $( [ -f "$1" ] && wc -l <"$1" || echo 0) lines, expected $2"
}

"$folder/orvandi" &
editor_pid=$!
apps+=("$editor_pid")
main=$(wait_for_window "^Zembrani Orvandi 3.0 - ") || fail "no editor window"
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
about=$(wait_for_window "^关于 Zembrani Orvandi\$") || fail "no about box"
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
wait_for ended "$editor_pid" || fail "the editor did not close"
apps=()
for f in "$work"/_vextor.*.pid "$work"/_morphex.*.pid; do
  kill -0 "$(cat "$f")" 2>/dev/null || fail "$(basename "$f") ended with the editor"
done
echo "ok: companions started from a quoted path, addresses opened"
