# Sourced by the window tests: a work folder removed at exit with every process in `pids`,
# `fail`, and `start_virtual_display WxH`, a virtual X server without a network listener that
# becomes $DISPLAY.
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

start_virtual_display() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1x24" 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(cat "$work/display")"
  # In the sanitizer tree: the window's system libraries (X11, GL, D-Bus, which SDL loads and
  # unloads at run time) keep memory to the end, past any symbol; the leak checks stay with the
  # headless runs of the same code, and memory errors are still caught here.
  if [[ -n "${ASAN_OPTIONS:-}" ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
}
