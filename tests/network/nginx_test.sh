#!/usr/bin/env bash
# The shipped nginx configuration in front of two game servers on one database: sign-in and a
# quiz through the proxy, requests spread over both servers, the players' own addresses seen by
# the servers (--trusted-proxy), the body limit, the teacher's page, HTTPS with its lines turned
# on, and a stopped server whose requests go to the other.
#   nginx_test.sh CONF SERVER [sqlite|postgres]
# sqlite: both servers on one database file. postgres: a fresh database in the cluster of
# ZELKORA_TEST_POSTGRES (skipped when it is unset).
set -euo pipefail
CONF="$1" SERVER="$2" ENGINE="${3:-sqlite}"
NGINX="$(command -v nginx || echo /usr/sbin/nginx)"
[[ -x "$NGINX" ]] || { echo "skipped: nginx is not installed"; exit 77; }
if [[ "$ENGINE" == postgres && -z "${ZELKORA_TEST_POSTGRES:-}" ]]; then
  echo "skipped: ZELKORA_TEST_POSTGRES names no PostgreSQL cluster"
  exit 77
fi

WORK="$(mktemp -d)"
chmod 755 "$WORK"  # nginx's workers run as another user when started as root
pids=()
database=""
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ -n "$database" ]]; then
    psql -X -w -q "$ZELKORA_TEST_POSTGRES" -c "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- nginx's errors:" >&2
  cat "$WORK/error.log" >&2 2>/dev/null || true
  exit 1
}

# The database both servers share.
if [[ "$ENGINE" == postgres ]]; then
  database="nginx_test_$$_$RANDOM"
  psql -X -w -q "$ZELKORA_TEST_POSTGRES" -c "CREATE DATABASE $database" || fail "no database"
  DB="${ZELKORA_TEST_POSTGRES/\/postgres\?//$database?}"
else
  DB="$WORK/game.db"
fi
cat >"$WORK/bank.json" <<'JSON'
{"subjects": [{"name": "Artes", "questions": [
  {"text": "Cor primária?", "options": ["azul", "verde"], "correct": [0]},
  {"text": "Cor do céu?", "options": ["verde", "azul"], "correct": [1]}]}]}
JSON
"$SERVER" class add --code T6A --name "6º Ano A" --db "$DB" >/dev/null || fail "class add"
for who in ana:student prof:teacher; do
  "$SERVER" user add --email "${who%%:*}@escola.test" --password senha123 --role "${who#*:}" \
    --class T6A --nickname "${who%%:*}" --db "$DB" >/dev/null || fail "user add $who"
done
"$SERVER" question import "$WORK/bank.json" --db "$DB" >/dev/null || fail "question import"

# serve N: starts server N on a free port (its port in PORT_N).
serve() {
  "$SERVER" serve --port 0 --db "$DB" --trusted-proxy 127.0.0.1 >"$WORK/server$1.log" 2>&1 &
  pids+=($!)
  eval "PID_$1=$!"
  local i line
  for ((i = 0; i < 200; ++i)); do
    line="$(grep -m 1 -o 'listening on http://127.0.0.1:[0-9]*' "$WORK/server$1.log" || true)"
    if [[ -n "$line" ]]; then
      eval "PORT_$1=${line##*:}"
      return
    fi
    sleep 0.05
  done
  cat "$WORK/server$1.log" >&2
  fail "server $1 did not start"
}
serve 1
serve 2

# The shipped file with the test's ports, and its HTTPS lines turned on with a certificate made
# here: each change must find its line, or the test would check something else than what ships.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
PORT="$(free_port)" TLS_PORT="$(free_port)"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout "$WORK/escola.key" \
  -out "$WORK/escola.crt" >/dev/null 2>&1 || fail "no test certificate"
sed -e "s/^\( *server 127\.0\.0\.1:\)8081 /\1$PORT_1 /" -e "s/^\( *server 127\.0\.0\.1:\)8082 /\1$PORT_2 /" \
  -e "s/^\( *\)listen 80;/\1listen 127.0.0.1:$PORT;/" -e '/^ *listen \[::\]:80;/d' \
  -e "s/^\( *\)# listen 443 ssl http2;/\1listen 127.0.0.1:$TLS_PORT ssl http2;/" \
  -e '/^ *# listen \[::\]:443/d' -e 's/^\( *\)# \(ssl_[a-z_]* \)/\1\2/' \
  -e "s|/etc/ssl/zelkora/|$WORK/|" "$CONF" >"$WORK/zelkora.conf"
for expected in "server 127.0.0.1:$PORT_1 " "server 127.0.0.1:$PORT_2 " "listen 127.0.0.1:$PORT;" \
  "listen 127.0.0.1:$TLS_PORT ssl http2;" "ssl_certificate     $WORK/escola.crt;" \
  "ssl_certificate_key $WORK/escola.key;" "ssl_protocols TLSv1.2 TLSv1.3;"; do
  [[ "$(grep -c -F "$expected" "$WORK/zelkora.conf")" == 1 ]] || fail "the shipped file changed: no '$expected'"
done
# Port 80 or 443 as a whole number (the free ports chosen above may hold those digits).
grep -Eq '^ *listen ([^#]*[ :])?(80|443)([ ;]|$)' "$WORK/zelkora.conf" &&
  fail "the shipped file listens elsewhere"
mkdir -p "$WORK/temp"
cat >"$WORK/nginx.conf" <<CONF
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/error.log warn;
daemon off;
events { worker_connections 256; }
http {
  log_format upstreams '\$status|\$upstream_addr|\$request_uri';
  access_log $WORK/access.log upstreams;
  client_body_temp_path $WORK/temp/body;
  proxy_temp_path $WORK/temp/proxy;
  fastcgi_temp_path $WORK/temp/fastcgi;
  uwsgi_temp_path $WORK/temp/uwsgi;
  scgi_temp_path $WORK/temp/scgi;
  include $WORK/zelkora.conf;
}
CONF
"$NGINX" -t -p "$WORK" -e "$WORK/error.log" -c "$WORK/nginx.conf" 2>"$WORK/check.log" ||
  { cat "$WORK/check.log" >&2; fail "nginx refuses the configuration"; }
"$NGINX" -p "$WORK" -e "$WORK/error.log" -c "$WORK/nginx.conf" &
pids+=($!)
BASE="http://127.0.0.1:$PORT"
for ((i = 0; i < 200; ++i)); do
  curl -s -o /dev/null "$BASE/" && break
  sleep 0.05
done

# post FROM ROUTE [curl arguments...]: the reply's body, from the player's address FROM.
post() {
  local from="$1" route="$2"
  shift 2
  curl -s --max-time 20 --interface "$from" -X POST "$@" "$BASE/api/v03/$route"
}
# A number or a plain text field of a JSON reply (python would cost more than the request).
field() { sed -n "s/.*\"$1\":\"\{0,1\}\([^\",}]*\).*/\1/p"; }
# The ports of the servers that answered the requests logged since line $1 of the access log
# (the last one tried of each).
ports_since() { tail -n "+$1" "$WORK/access.log" | cut -d '|' -f 2 | sed 's/.*://' | sort -u | tr '\n' ' '; }
log_lines() { wc -l <"$WORK/access.log"; }

# Sign-in and a whole quiz, request after request through the proxy.
start="$(($(log_lines) + 1))"
token="$(post 127.0.0.2 auth -d email=ana@escola.test -d password=senha123 | field token)"
[[ -n "$token" ]] || fail "no sign-in through the proxy"
subjects="$(post 127.0.0.2 quiz/available -H "Authorization: $token" -d '')"
subject="$(python3 -c 'import json,sys; print(json.load(sys.stdin)["data"][0]["id"])' <<<"$subjects")" ||
  fail "no subjects: $subjects"
quiz="$(post 127.0.0.2 quiz/get -H "Authorization: $token" -d "quiz_id=$subject" -d questions=2)"
ids="$(python3 -c 'import json,sys; print(" ".join(str(q["id"]) for q in json.load(sys.stdin)["data"]))' <<<"$quiz")" ||
  fail "no quiz: $quiz"
[[ "$(wc -w <<<"$ids")" == 2 ]] || fail "not two questions: $quiz"
for id in $ids; do
  answer="$(post 127.0.0.2 quiz/answer -H "Authorization: $token" -d "question=$id" -d answer=1 -d searched=False)"
  [[ "$(field error_code <<<"$answer")" == 0 ]] || fail "answer refused: $answer"
done
submit="$(post 127.0.0.2 quiz/submit -H "Authorization: $token" -d '')"
[[ "$(field error_code <<<"$submit")" == 0 ]] || fail "submit refused: $submit"
for ((i = 0; i < 10; ++i)); do
  [[ "$(post 127.0.0.2 quiz/available -H "Authorization: $token" -d '' | field error_code)" == 0 ]] ||
    fail "a signed-in request refused"
done
# Both servers answered the one player.
[[ "$(ports_since "$start")" == "$(printf '%s\n' "$PORT_1" "$PORT_2" | sort | tr '\n' ' ')" ]] ||
  fail "the requests were not spread over both servers: $(ports_since "$start")"

# The players' own addresses: each has a ration of guest accounts, whichever server answers.
# guests_refused FROM [curl arguments]: makes guests until six in a row are refused (both servers
# then refuse); fails when that never happens.
guests_refused() {
  local from="$1" refused=0 i
  shift
  for ((i = 0; i < 500 && refused < 6; ++i)); do
    if [[ "$(post "$from" guest/create -d username= "$@" | field error_code)" == 0 ]]; then
      refused=0
    else
      refused=$((refused + 1))
    fi
  done
  ((refused == 6)) || fail "the guests from $from were never rationed"
}
guests_refused 127.0.0.3
for ((i = 0; i < 4; ++i)); do
  [[ "$(post 127.0.0.3 guest/create -d username= -H "X-Forwarded-For: 10.9.9.$i" | field error_code)" != 0 ]] ||
    fail "a forged X-Forwarded-For bought a fresh ration"
  [[ "$(post 127.0.0.3 guest/create -d username= -H "X-Real-IP: 10.9.9.$i" | field error_code)" != 0 ]] ||
    fail "a forged X-Real-IP bought a fresh ration"
done
[[ "$(post 127.0.0.4 guest/create -d username= | field error_code)" == 0 ]] ||
  fail "another player behind the proxy was counted with the first"

# The body limit: the proxy refuses a body over 1 MiB without passing it on.
head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' a >"$WORK/big"
status="$(curl -s -o /dev/null -w '%{http_code}' -X POST --data-binary @"$WORK/big" "$BASE/api/v03/app/settings")"
[[ "$status" == 413 ]] || fail "a 2 MiB body got $status"

# The teacher's page and its sign-in (a cookie for /professor, not Secure over plain HTTP).
[[ "$(curl -s -o /dev/null -w '%{http_code}' "$BASE/professor/")" == 200 ]] || fail "no teacher's page"
headers="$(curl -s -D - -o /dev/null -H 'Content-Type: application/json' \
  --data '{"login":"prof@escola.test","senha":"senha123"}' "$BASE/professor/api/sessao")"
grep -qi '^set-cookie:.*Path=/professor' <<<"$headers" || fail "no teacher's session: $headers"
grep -qi '^set-cookie:.*Secure' <<<"$headers" && fail "a Secure cookie over plain HTTP"

# Over HTTPS the servers hear that the player's side is secure.
headers="$(curl -s -k -D - -o /dev/null -H 'Content-Type: application/json' \
  --data '{"login":"prof@escola.test","senha":"senha123"}' "https://127.0.0.1:$TLS_PORT/professor/api/sessao")"
grep -qi '^set-cookie:.*; Secure' <<<"$headers" || fail "no Secure cookie over HTTPS: $headers"
[[ "$(curl -s -k -X POST -d email=ana@escola.test -d password=senha123 \
  "https://127.0.0.1:$TLS_PORT/api/v03/auth" | field error_code)" == 0 ]] || fail "no sign-in over HTTPS"

# A stopped server: every request goes to the other one.
kill "$PID_2"
wait "$PID_2" 2>/dev/null || true
start="$(($(log_lines) + 1))"
for ((i = 0; i < 10; ++i)); do
  reply="$(post 127.0.0.2 quiz/available -H "Authorization: $token" -d '')"
  [[ "$(field error_code <<<"$reply")" == 0 ]] || fail "a request lost with one server stopped: $reply"
done
[[ "$(ports_since "$start")" == "$PORT_1 " ]] ||
  fail "not answered by the remaining server: $(tail -n "+$start" "$WORK/access.log")"
echo "nginx test passed"
