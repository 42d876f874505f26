#!/usr/bin/env bash
# A damaged mission board file and a damaged calendar file are set aside: the game starts with
# empty ones, says so in its log, keeps the damaged bytes, and the files it saves at the end
# are read back without complaint by the next start.
#   mission_files.sh CLIENT SCRIPT
set -u
client="$1" script="$2"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
printf 'not a board' >"$data/missionboard.data"
printf 'not a calendar' >"$data/dailymissions.data"
fail() { echo "FAIL: $*"; exit 1; }

log="$("$client" --headless --data "$data" --script "$script" 2>&1)" || fail "first run: $log"
for name in missionboard.data dailymissions.data; do
  grep -q "$name is damaged" <<<"$log" || fail "no log line for $name"
  [[ -f "$data/$name.damaged-1" ]] || fail "$name was not set aside"
  [[ -f "$data/$name" ]] || fail "no fresh $name saved"
done
[[ "$(cat "$data/missionboard.data.damaged-1")" == "not a board" ]] || fail "board bytes lost"
[[ "$(cat "$data/dailymissions.data.damaged-1")" == "not a calendar" ]] || fail "calendar bytes lost"

log="$("$client" --headless --data "$data" --script "$script" 2>&1)" || fail "second run: $log"
grep -q "is damaged" <<<"$log" && fail "the saved files were not read back: $log"
[[ -f "$data/missionboard.data.damaged-2" ]] && fail "a second file was set aside"
echo "mission files passed"
