#!/usr/bin/env bash
# The throwaway PostgreSQL cluster of the test command: a start gives a URI that works with the
# password file only, its role may create databases but is no superuser, nothing listens on TCP,
# a stop leaves no process and no folder behind, and a start after a killed run works.
set -euo pipefail
CLUSTER="$1"
ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || {
  echo "skipped: PostgreSQL's server programs are not installed"
  exit 77
}
WORK="$(mktemp -d)"
chmod 711 "$WORK"  # the cluster's owner (postgres, when run as root) must reach its folder
DIR="$WORK/pg"
trap '"$CLUSTER" stop "$DIR" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
postmaster_pid() { head -n 1 "$DIR/data/postmaster.pid"; }
# Processes whose command line names the cluster's folder.
cluster_processes() { pgrep -f -- "-D $DIR/data" || true; }

start() {
  local out
  out="$("$CLUSTER" start "$DIR")" || fail "start failed"
  URI="$(tail -n 1 <<<"$out")"
  [[ "$URI" == postgresql://zelkora@/postgres\?host=$DIR* ]] || fail "not the expected URI: $URI"
}
query() { PGPASSFILE="$DIR/pgpass" psql -X -w -At -v ON_ERROR_STOP=1 "$URI" "$@"; }

start
[[ "$(query -c 'select current_user, rolsuper, rolcreatedb from pg_roles
                where rolname = current_user')" == "zelkora|f|t" ]] || fail "wrong role rights"
query -c 'create database cluster_check' >/dev/null || fail "the role cannot create a database"
query -c 'drop database cluster_check' >/dev/null
[[ "$(query -c "show listen_addresses")" == "" ]] || fail "the server listens on TCP"
# The password is needed: no password file, no connection; a wrong one is refused too.
if env -u PGPASSFILE PGPASSFILE=/dev/null psql -X -w -At "$URI" -c 'select 1' >/dev/null 2>&1; then
  fail "connected without a password"
fi
echo "*:*:*:zelkora:wrong" >"$WORK/wrong" && chmod 600 "$WORK/wrong"
if PGPASSFILE="$WORK/wrong" psql -X -w -At "$URI" -c 'select 1' >/dev/null 2>&1; then
  fail "connected with a wrong password"
fi
[[ "$(stat -c %a "$DIR/pgpass")" == 600 ]] || fail "the password file is readable by others"
[[ ! -e "$DIR/admin.pgpass" && ! -e "$DIR/admin.pwfile" ]] || fail "the superuser's password was left"
grep -rq "$(cut -d: -f5 "$DIR/pgpass")" "$DIR"/*.log && fail "a log holds the password"

# A second start on a running cluster keeps it.
pid="$(postmaster_pid)"
start
[[ "$(postmaster_pid)" == "$pid" ]] || fail "a second start replaced the running server"

# A stop ends every process and removes the folder; a second stop has nothing to do.
"$CLUSTER" stop "$DIR" || fail "stop failed"
[[ ! -e "$DIR" ]] || fail "the folder is still there"
[[ -z "$(cluster_processes)" ]] || fail "processes still run: $(cluster_processes)"
"$CLUSTER" stop "$DIR" || fail "a second stop failed"

# A killed run: the server died and left its pid file and socket; a new start works.
start
kill -KILL "$(postmaster_pid)"
while [[ -n "$(cluster_processes)" ]]; do sleep 0.1; done
start
query -c 'select 1' >/dev/null || fail "no connection after a start on a killed run"

# A run whose script was killed while the server went on: stop still ends it.
pid="$(postmaster_pid)"
rm -f "$DIR/pgpass"
start
[[ "$(postmaster_pid)" != "$pid" ]] || fail "a cluster without its password file was kept"
query -c 'select 1' >/dev/null || fail "no connection after the restart"
"$CLUSTER" stop "$DIR"
[[ ! -e "$DIR" && -z "$(cluster_processes)" ]] || fail "the stop left something behind"

# A folder whose socket path would not fit is refused with a message.
long="$WORK/$(printf 'x%.0s' {1..90})"
if "$CLUSTER" start "$long" 2>"$WORK/err"; then fail "a too long folder was taken"; fi
grep -q "too long" "$WORK/err" || fail "no message for a too long folder"
echo "cluster test passed"
