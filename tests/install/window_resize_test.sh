#!/usr/bin/env bash
# The window keeps fitting when the player resizes it: after each new size the layout is drawn
# whole in the largest area of its own 450:920 aspect, centred, with black bars beside or above
# it; the look review of the login screen (contrast, no text cut off by its frame or drawn over
# another) passes in it, and a real click in the landscape window reaches the e-mail field.
#   window_resize_test.sh CLIENT
# With KEEP_SHOTS=DIR the frames and the screen at each size are kept there to look at.
set -euo pipefail
client="$(realpath "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display 1366x768

# Each size gets a few seconds: the test resizes the window once the screenshot before it is
# written, and the client reviews and photographs the new size after that pause.
sizes=(420x768 900x600 600x760)
clicked=900x600
{
  echo "wait-scene Login 20"
  echo "wait-text \"Bem-vindo ao Zelkora\" 10"
  echo "click-text OK"
  echo "wait-path Canvas/login 5"
  echo "screenshot $work/start.png"
  for size in "${sizes[@]}"; do
    echo "sleep 3"
    echo "check-look"
    echo "screenshot $work/$size.png"
    if [[ "$size" == "$clicked" ]]; then
      echo "sleep 3"
      echo "expect-text-at Canvas/login/email/Text zk"
      echo "screenshot $work/typed.png"
    fi
  done
  echo "sleep 5" # the last size is measured before the window closes
  echo "quit"
} >"$work/resize.txt"
mkdir "$work/data"
"$client" --data "$work/data" --script "$work/resize.txt" >"$work/client.log" 2>&1 &
client_pid=$!
pids+=("$client_pid")

# Waits until the client wrote the screenshot $1.
await_shot() {
  for _ in $(seq 300); do [[ -s "$1" ]] && return 0; sleep 0.1; done
  grep -v '^\[Log\]' "$work/client.log"
  fail "no screenshot $(basename "$1")"
}
# The colour of the screen's pixel at $1,$2, as "srgb(r,g,b)".
screen_pixel() {
  xwd -root -silent | convert xwd:- -format "%[pixel:p{$1,$2}]" info:
}

await_shot "$work/start.png"
# Looked up once the first frame is written: SDL may replace its first X window while it sets up
# the renderer, and that first window's id is gone by then.
window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Zelkora$' | tail -n 1)" ||
  { cat "$work/client.log"; fail "no window named Zelkora"; }
for size in "${sizes[@]}"; do
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  await_shot "$work/$size.png"
  geometry="$(xdotool getwindowgeometry --shell "$window")" ||
    { grep -v '^\[Log\]' "$work/client.log"; fail "the window closed at $size"; }
  eval "$geometry"
  [[ "${WIDTH}x${HEIGHT}" == "$size" ]] || fail "the window is ${WIDTH}x${HEIGHT}, not $size"
  # The area: the window's whole height or width, the other side in the 450:920 aspect.
  read -r area_w area_h <<<"$(identify -format "%w %h" "$work/$size.png")"
  ((area_w * 920 - area_h * 450 < 920 && area_h * 450 - area_w * 920 < 920)) ||
    fail "the frame (${area_w}x${area_h}) lost the 450:920 aspect at $size"
  ((area_w == WIDTH || area_h == HEIGHT)) ||
    fail "the frame (${area_w}x${area_h}) does not fill the $size window on either side"
  ((area_w <= WIDTH && area_h <= HEIGHT)) || fail "the frame (${area_w}x${area_h}) is cut at $size"
  left=$(((WIDTH - area_w) / 2))
  top=$(((HEIGHT - area_h) / 2))
  # Bars beside or above the layout: one even colour from the window's corner to the layout.
  corner="$(screen_pixel $((X + 1)) $((Y + 1)))"
  if ((left > 2)); then
    [[ "$(screen_pixel $((X + left - 2)) $((Y + HEIGHT / 2)))" == "$corner" ]] ||
      fail "the bars beside the layout at $size are not one colour"
  fi
  if ((top > 2)); then
    [[ "$(screen_pixel $((X + WIDTH / 2)) $((Y + top - 2)))" == "$corner" ]] ||
      fail "the bars above the layout at $size are not one colour"
  fi
  # The layout's top-left pixel on the screen is the frame's.
  want="$(convert "$work/$size.png" -alpha off -format "%[pixel:p{2,2}]" info:)"
  got="$(screen_pixel $((X + left + 2)) $((Y + top + 2)))"
  [[ -z "${KEEP_SHOTS:-}" ]] || xwd -root -silent | convert xwd:- "$KEEP_SHOTS/screen-$size.png"
  [[ "$want" == "$got" ]] || fail "the layout is not at the centre of the $size window ($got, not $want)"
  echo "resized to $size: layout ${area_w}x${area_h} at +${left}+${top}, look reviewed"
  [[ -z "${KEEP_SHOTS:-}" ]] || cp "$work/$size.png" "$KEEP_SHOTS/"
  if [[ "$size" == "$clicked" ]]; then
    # The e-mail field lies at 30 % of the layout's height, in its middle.
    xdotool mousemove --window "$window" $((left + area_w / 2)) $((top + area_h * 30 / 100)) click 1
    sleep 0.5
    xdotool type --window "$window" zk
    await_shot "$work/typed.png"
    echo "a click in the $size window reached the e-mail field"
  fi
done
wait "$client_pid" || { grep -v '^\[Log\]' "$work/client.log"; fail "the script failed"; }
grep -q "script finished" "$work/client.log" || { cat "$work/client.log"; fail "no script end"; }
echo "window resize test passed"
