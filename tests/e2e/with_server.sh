#!/usr/bin/env bash
# Client runs against a zelkora-server that this script seeds, configures, starts and stops.
#   with_server.sh CLIENT SERVER MODE SCRIPT
# MODE "outdated": the embedded server's database asks for a newer game version.
# MODE "compact": the server's setting "quiz_layout" is "compact", and the subject of
# compact_bank.json (beside the script) is added.
# MODE "late": the client starts first against a port where nothing listens yet; the server
# comes up a few seconds later.
# MODE "bank": the subjects of e2e_bank.json (beside the script) are added; SCRIPT and any
# further scripts run one after another on this data folder (sequence.sh).
# MODE "report": as "bank", and afterwards the server holds exactly one question report, with
# the note "abc".
# MODE "battle": SCRIPT runs on the seeded server (random draws seeded); then, when a fifth
# argument LOGIN=EXPERIENCE is given, that student's experience on the server must be exactly it.
# MODE "hunt_limit": as "battle", with aluno02 having used 58 of the day's 60 seconds of hunt
# time today; then the server must hold more than 60 seconds, and the two elements the student
# picked on the map (1, then 4: the newest first).
# MODE "badges": as "bank", and the server also holds a badge with a goal key the game does not
# know ("Amizade Eterna") and one with goal 0 ("Meta Zero").
# MODE "cut_pictures": the subjects of compact_bank.json are added (every question with a
# picture), and the client reaches the server through cut_pictures_proxy.py, which drops every
# picture download.
# MODE "analytics": the server's setting "analytics_send" is on; after SCRIPT the server must
# hold the music switch's press (Button Press, bgm) and the device's count of it must be back to 0.
# MODE "answer_elsewhere": the bank is added, the server runs on its own port, and beside the
# client answer_elsewhere.py signs in as aluno04 and rightly answers the first question of the
# quiz the client starts, so that the client's own answer to it is refused with code 3.
# MODE "reconnect": the client finds the server through its user configuration file (no --api);
# the script stops the server by taking a screenshot named server_stop_N.png and starts it again,
# on the same port, with server_start_N.png (the screenshots land in the working folder).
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
  bank|report|badges)
    "$server" question import "$(dirname "$script")/e2e_bank.json" --db "$data/server.db" \
      >/dev/null || exit 1
    if [[ "$mode" == badges ]]; then
      python3 - "$data/server.db" <<'EOF' || exit 1
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO badges(name, goal_key, goal_value, sort_order) VALUES "
           "('Amizade Eterna', 'friends_forever', 5, 20), ('Meta Zero', 'likes_given', 0, 21)")
db.commit()
EOF
    fi
    E2E_DATA="$data" bash "$(dirname "$0")/sequence.sh" "$client" "${@:4}" || exit 1
    if [[ "$mode" == report ]]; then
      python3 - "$data/server.db" <<'EOF'
import sqlite3, sys
notes = [row[0] for row in sqlite3.connect(sys.argv[1]).execute("SELECT note FROM question_reports")]
ok = notes == ["abc"]
print("reports on the server:" if ok else "FAIL: reports on the server:", notes)
sys.exit(0 if ok else 1)
EOF
    fi
    ;;
  battle)
    "$client" --headless --data "$data" --seed 17 --script "$script" || exit 1
    if [[ -n "${5:-}" ]]; then
      python3 - "$data/server.db" "$5" <<'EOF'
import sqlite3, sys
login, expected = sys.argv[2].split("=")
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT experience FROM users WHERE username = ?", (login,)).fetchone()
ok = row is not None and row[0] == int(expected)
print(("" if ok else "FAIL: ") + f"experience of {login} on the server: {row and row[0]}, "
      f"expected {expected}")
sys.exit(0 if ok else 1)
EOF
    fi
    ;;
  hunt_limit)
    python3 - "$data/server.db" <<'EOF' || exit 1
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE users SET hunt_seconds = 58, max_hunt_seconds = 60, hunt_date = ? "
           "WHERE username = 'aluno02'", (time.strftime("%Y-%m-%d %H:%M:%S"),))
db.commit()
EOF
    "$client" --headless --data "$data" --seed 17 --script "$script" || exit 1
    python3 - "$data/server.db" <<'EOF'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT hunt_seconds, unlocked_elements FROM users WHERE username = 'aluno02'").fetchone()
ok = row is not None and row[0] > 60 and row[1] == "4,1"
print(("" if ok else "FAIL: ") + f"hunt time and elements of aluno02 on the server: {row}")
sys.exit(0 if ok else 1)
EOF
    ;;
  answer_elsewhere)
    "$server" question import "$(dirname "$script")/e2e_bank.json" --db "$data/server.db" \
      >/dev/null || exit 1
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    api="http://127.0.0.1:$port/api/v03/"
    "$server" serve --port "$port" --db "$data/server.db" --host 127.0.0.1 >/dev/null 2>&1 &
    server_pid=$!
    python3 "$(dirname "$0")/answer_elsewhere.py" "$api" aluno04@escola.demo aluno123 1 &
    helper_pid=$!
    "$client" --headless --data "$data/client" --api "$api" --script "$script"
    client_rc=$?
    wait "$helper_pid" || { echo "FAILED: the outside answer"; exit 1; }
    exit "$client_rc"
    ;;
  cut_pictures)
    "$server" question import "$(dirname "$script")/compact_bank.json" --db "$data/server.db" \
      >/dev/null || exit 1
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    "$server" serve --port "$port" --db "$data/server.db" --host 127.0.0.1 >/dev/null 2>&1 &
    server_pid=$!
    python3 "$(dirname "$0")/cut_pictures_proxy.py" "$data/proxy_port" "http://127.0.0.1:$port" &
    proxy_pid=$!
    for _ in $(seq 100); do [[ -s "$data/proxy_port" ]] && break; sleep 0.1; done
    "$client" --headless --data "$data/client" \
      --api "http://127.0.0.1:$(cat "$data/proxy_port")/api/v03/" --script "$script"
    client_rc=$?
    kill "$proxy_pid" 2>/dev/null
    wait "$proxy_pid" 2>/dev/null
    exit "$client_rc"
    ;;
  reconnect)
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    mkdir -p "$data/config/zelkora"
    printf '# the school server\napi = http://127.0.0.1:%s/api/v03/\n' "$port" \
      >"$data/config/zelkora/zelkora.conf"
    serve() {
      "$server" serve --port "$port" --db "$data/server.db" --host 127.0.0.1 >/dev/null 2>&1 &
      server_pid=$!
    }
    rm -f server_stop_*.png server_start_*.png
    serve
    XDG_CONFIG_HOME="$data/config" ZELKORA_SYSTEM_CONFIG="$data/no-system.conf" \
      "$client" --headless --data "$data/client" --script "$script" &
    client_pid=$!
    # True once the file is there; false when the client has ended first.
    await_file() {
      until [[ -f "$1" ]]; do
        kill -0 "$client_pid" 2>/dev/null || return 1
        sleep 0.05
      done
    }
    for n in $(seq 9); do
      await_file "server_stop_$n.png" || break
      kill "$server_pid"
      wait "$server_pid" 2>/dev/null
      server_pid=""
      echo "server stopped ($n)"
      await_file "server_start_$n.png" || break
      serve
      echo "server started again on the same port ($n)"
    done
    wait "$client_pid"
    ;;
  analytics)
    "$server" settings set analytics_send 1 --db "$data/server.db" >/dev/null || exit 1
    "$client" --headless --data "$data" --script "$script" || exit 1
    python3 - "$data/server.db" "$data/analytics.jsonl" <<'EOF' || exit 1
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
sent = db.execute("SELECT SUM(count) FROM analytics_counts WHERE event = 'Button Press' "
                  "AND name = 'bgm'").fetchone()[0]
kept = {}
for line in open(sys.argv[2], encoding="utf-8"):
    row = json.loads(line)
    kept[row["group"]] = row["counts"]
print(f"server: bgm {sent}; device: {kept.get('optionsBtn')}")
if sent != 1 or kept.get("optionsBtn", {}).get("bgm") != 0:
    print("FAILED: the counts did not move from the device to the server")
    sys.exit(1)
EOF
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
