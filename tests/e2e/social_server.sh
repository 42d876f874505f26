#!/usr/bin/env bash
# Client runs of the social pages against a zelkora-server that this script seeds, starts on a
# free loopback port and stops.
#   social_server.sh CLIENT SERVER MODE SCRIPT...
# The scripts run one after another on one client data folder, in the working folder, so that
# their screenshots land there.
# MODE "poke": beside the runs social_elsewhere.py signs in as aluno08 and pokes Gabi once the
# client shows Gabi's profile (the screenshot poke_gabi.png), so that the client's own poke of
# that pair is refused.
# MODE "feed": aluno08 is also made a member of 6º Ano B, so that the feed holds two classes;
# beside the runs social_elsewhere.py likes JP's event as aluno08 once the client shows the feed
# for the second time (the screenshot feed_again.png), so that the client's own like is refused.
# MODE "tovra": the log of 6º Ano A holds an earlier lesson (start, a bonus for aluno08, finish)
# and a new start; once the client shows the lesson page (the screenshot tovra_in.png) aluno08's
# presence and a bonus are recorded with the lesson commands, and once it shows the bonus
# (tovra_bonus.png) the lesson finishes.
# MODE "register": afterwards the server holds the phone number typed in the registration, and
# its outbox one mail to the guardian.
set -u
client="$1" server="$2" mode="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
data="$(mktemp -d)"
server_pid="" helper_pid=""
cleanup() {
  [[ -n "$helper_pid" ]] && kill "$helper_pid" 2>/dev/null
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$data"
}
trap cleanup EXIT
"$server" seed --demo --db "$data/server.db" >/dev/null || exit 1
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
api="http://127.0.0.1:$port/api/v03/"
case "$mode" in
  poke)
    rm -f poke_gabi.png
    python3 "$here/social_elsewhere.py" "$api" aluno08@escola.demo aluno123 poke_gabi.png \
      poke Gabi &
    helper_pid=$!
    ;;
  feed)
    python3 - "$data/server.db" <<'PY' || exit 1
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO memberships(user_id, class_id) SELECT u.id, c.id FROM users u, classes c "
           "WHERE u.username = 'aluno08' AND c.code = 'TURMA6B'")
db.commit()
PY
    rm -f feed_again.png
    python3 "$here/social_elsewhere.py" "$api" aluno08@escola.demo aluno123 feed_again.png \
      like "JP chegou a um combo de 3!" &
    helper_pid=$!
    ;;
  register) ;;
  tovra)
    db="$data/server.db"
    uid="$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(
      "SELECT id FROM users WHERE username = ?", ("aluno08",)).fetchone()[0])' "$db")"
    lesson() { "$server" lesson "$@" --class TURMA6A --db "$db" >/dev/null; }
    lesson start && lesson bonus --user "$uid" --value "Poção antiga" && lesson finish &&
      lesson start || exit 1
    rm -f tovra_in.png tovra_bonus.png
    (
      until [[ -f tovra_in.png ]]; do sleep 0.1; done
      lesson check --user "$uid" && lesson bonus --user "$uid" --value "Poção da Coragem"
      until [[ -f tovra_bonus.png ]]; do sleep 0.1; done
      lesson finish
    ) &
    helper_pid=$!
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
"$server" serve --port "$port" --db "$data/server.db" --host 127.0.0.1 >/dev/null 2>&1 &
server_pid=$!
for script in "$@"; do
  echo "== $(basename "$script")"
  "$client" --headless --data "$data/client" --api "$api" --script "$script" ||
    { echo "FAILED: $(basename "$script")"; exit 1; }
done
if [[ -n "$helper_pid" ]]; then
  wait "$helper_pid" || { echo "FAILED: the outside poke"; exit 1; }
  helper_pid=""
fi
if [[ "$mode" == register ]]; then
  python3 - "$data" <<'PY' || exit 1
import glob, os, sqlite3, sys
data = sys.argv[1]
phone = sqlite3.connect(os.path.join(data, "server.db")).execute(
    "SELECT phone_number FROM users WHERE email = 'vitoria@familia.demo'").fetchall()
mails = glob.glob(os.path.join(data, "outbox", "*.eml"))
to = [line for m in mails for line in open(m, encoding="utf-8").read().splitlines()
      if line.startswith("To: ")]
ok = phone == [("(11) 98765-4321",)] and to == ["To: mae@familia.demo"]
print("registration on the server:" if ok else "FAIL: registration on the server:", phone, to)
sys.exit(0 if ok else 1)
PY
fi
echo "sequence passed"
