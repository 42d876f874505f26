#!/usr/bin/env bash
# On a 1366 x 768 screen the portrait window (450 x 920 wished) opens shrunk to the screen with
# its aspect ratio, and the frame it draws is the window's size; then each look review SCRIPT
# runs in that window.
#   window_fit_test.sh CLIENT SCRIPT...
set -euo pipefail
client="$(realpath "$1")"
reviews=()
for script in "${@:2}"; do reviews+=("$(realpath "$script")"); done
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display 1366x768

printf 'wait-scene Login 20\nscreenshot %s\nsleep 60\nquit\n' "$work/login.png" >"$work/stay.txt"
mkdir "$work/data"
"$client" --data "$work/data" --script "$work/stay.txt" >"$work/client.log" 2>&1 &
client_pid=$!
pids+=("$client_pid")
window="$(timeout 20 xdotool search --sync --name '^Zelkora$' | head -n 1)" ||
  { cat "$work/client.log"; fail "no window named Zelkora"; }
for _ in $(seq 100); do [[ -s "$work/login.png" ]] && break; sleep 0.1; done
[[ -s "$work/login.png" ]] || { cat "$work/client.log"; fail "no screenshot of the login"; }

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window ${WIDTH}x${HEIGHT} at ${X},${Y}"
((HEIGHT <= 768 && WIDTH <= 1366)) || fail "the window (${WIDTH}x${HEIGHT}) is larger than the screen"
((Y >= 0 && Y + HEIGHT <= 768)) || fail "the window is cut off at the top or bottom"
((HEIGHT >= 700)) || fail "the window (${HEIGHT} high) did not use the screen's height"
# 450:920 within a pixel of rounding.
((WIDTH * 920 - HEIGHT * 450 < 920 && HEIGHT * 450 - WIDTH * 920 < 920)) ||
  fail "the window (${WIDTH}x${HEIGHT}) lost the 450:920 aspect"
shot="$(file "$work/login.png")"
[[ "$shot" == *"${WIDTH} x ${HEIGHT}"* ]] || fail "the frame ($shot) is not the window's size"

kill -TERM "$client_pid"
wait "$client_pid" || fail "the client did not end cleanly on SIGTERM (exit $?)"

for review in "${reviews[@]}"; do
  name="$(basename "$review" .txt)"
  mkdir "$work/$name"
  (cd "$work" && timeout 200 "$client" --data "$work/$name" --script "$review") >"$work/$name.log" 2>&1 ||
    { grep -v '^\[Log\]' "$work/$name.log"; fail "the look review $name failed in the fitted window"; }
  grep -q "script finished" "$work/$name.log" || { cat "$work/$name.log"; fail "no review $name"; }
done
echo "window fit test passed"
