#!/usr/bin/env bash
# Runs client scripts one after another on one fresh data folder (so that a later run sees
# what an earlier one saved) and removes the folder afterwards.
#   sequence.sh CLIENT SCRIPT...
# A script name may be preceded by "env:NAME=VALUE" words that apply to the next run only,
# and by "rm:NAME" words that remove a file of the data folder before it.
# With E2E_DATA set, the runs use that folder instead, and its owner removes it.
set -u
client="$1"
shift
if [[ -n "${E2E_DATA:-}" ]]; then
  data="$E2E_DATA"
else
  data="$(mktemp -d)"
  trap 'rm -rf "$data"' EXIT
fi
extra=()
for script in "$@"; do
  if [[ "$script" == rm:* ]]; then
    name="${script#rm:}"
    [[ "$name" == */* || "$name" == .* ]] && { echo "rm: only plain names"; exit 2; }
    rm -f "$data/$name" "$data/$name-wal" "$data/$name-shm"
    continue
  fi
  if [[ "$script" == env:* ]]; then
    extra+=("${script#env:}")
    continue
  fi
  echo "== $(basename "$script")"
  if ! env "${extra[@]}" "$client" --headless --data "$data" --script "$script"; then
    echo "FAILED: $(basename "$script")"
    exit 1
  fi
  extra=()
done
echo "sequence passed"
