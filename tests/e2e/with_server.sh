#!/usr/bin/env bash
# Client runs against a zelkora-server that this script seeds, configures, starts and stops.
#   with_server.sh CLIENT SERVER MODE SCRIPT
# MODE "outdated": the embedded server's database asks for a newer game version.
# MODE "compact": the server's setting "quiz_layout" is "compact", and the subject of
# compact_bank.json (beside the script) is added.
# MODE "late": the client starts first against a port where nothing listens yet; the server
# comes up a few seconds later.
set -u
client="$1" server="$2" mode="$3" script="$4"
data="$(mktemp -d)"
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$data"
}
trap cleanup EXIT
"$server" seed --demo --db "$data/server.db" >/dev/null || exit 1

case "$mode" in
  outdated)
    "$server" settings set version_required 99.0 --db "$data/server.db" >/dev/null || exit 1
    "$client" --headless --data "$data" --script "$script"
    ;;
  compact)
    "$server" question import "$(dirname "$script")/compact_bank.json" --db "$data/server.db" \
      >/dev/null || exit 1
    "$server" settings set quiz_layout compact --db "$data/server.db" >/dev/null || exit 1
    "$client" --headless --data "$data" --script "$script"
    ;;
  late)
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    "$client" --headless --data "$data/client" --api "http://127.0.0.1:$port/api/v03/" \
      --script "$script" &
    client_pid=$!
    sleep 4
    "$server" serve --port "$port" --db "$data/server.db" --host 127.0.0.1 >/dev/null 2>&1 &
    server_pid=$!
    wait "$client_pid"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
