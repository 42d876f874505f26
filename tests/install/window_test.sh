#!/usr/bin/env bash
# The client's window on a virtual X server (no network listener): its title is the game's name,
# its class is the one the desktop entry names, and it carries the game's icon.
#   window_test.sh CLIENT DESKTOP_FILE
set -euo pipefail
client="$1"
desktop="$2"
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display 800x1000

# The client stays open on the sign-in screen while its window is read, then SIGTERM ends it.
printf 'wait-scene Login 20\nsleep 60\nquit\n' >"$work/stay.txt"
mkdir "$work/data"
"$client" --data "$work/data" --script "$work/stay.txt" >"$work/client.log" 2>&1 &
client_pid=$!
pids+=("$client_pid")
window="$(timeout 20 xdotool search --sync --name '^Zelkora$' | head -n 1)" ||
  { cat "$work/client.log"; fail "no window named Zelkora"; }

# The icon is set just after the window appears: read again until it is there (up to 5 s).
for _ in $(seq 50); do
  xprop -id "$window" WM_NAME _NET_WM_NAME WM_CLASS _NET_WM_ICON >"$work/props" 2>&1
  grep -q "Icon (" "$work/props" && break
  sleep 0.1
done
grep -v $'^\t' "$work/props"  # the properties, without the icon's picture
grep -qx '_NET_WM_NAME(UTF8_STRING) = "Zelkora"' "$work/props" || fail "the title is not Zelkora"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
grep -q "^WM_CLASS(STRING) = .*\"$wm_class\"" "$work/props" ||
  fail "the window class is not $wm_class, which the desktop entry names"
grep -q "Icon (128 x 128)" "$work/props" || fail "the window has no 128 x 128 icon"

kill -TERM "$client_pid"
wait "$client_pid" || fail "the client did not end cleanly on SIGTERM (exit $?)"
echo "window test passed"
