#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and the benchmarks.
#
#   cluster.sh start DIR   initdb into DIR, start the server on a Unix socket inside DIR (no
#                          TCP at all) and print its libpq URI on the last line
#   cluster.sh stop DIR    stop the server fast and remove DIR; nothing to do when it is gone
#
# The URI names the `postgres` database and the role `zelkora`, which may create databases but is
# no superuser. Its password is random and lives only in DIR/pgpass: point PGPASSFILE there, so
# that clients go through the real password check (scram-sha-256) and no password is ever on a
# command line. Started as root, the cluster belongs to Debian's `postgres` user (initdb refuses
# root). A start on a DIR whose cluster still runs prints the same URI again; a start on the
# remains of a killed run clears them first.
#
# Environment: ZELKORA_PG_BIN (folder of initdb and pg_ctl; default the newest installed
# version), ZELKORA_PG_DURABLE=1 (keep fsync on, for figures close to a real server),
# ZELKORA_PG_OPTIONS (more "-c name=value" settings for the server).
set -euo pipefail

readonly ROLE=zelkora
readonly PORT=5432  # only names the socket file: the server listens on no TCP port
# Room for "/.s.PGSQL.5432.lock" within the 107 bytes of a socket path.
readonly MAX_DIR_LENGTH=85

die() {
  echo "cluster.sh: $*" >&2
  exit 1
}

find_bin() {
  if [[ -n "${ZELKORA_PG_BIN:-}" ]]; then
    echo "$ZELKORA_PG_BIN"
    return
  fi
  local bin
  bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  [[ -x "$bin/initdb" ]] || die "PostgreSQL's server programs are missing (apt-get install postgresql)"
  echo "$bin"
}

# Runs a command as the owner of the cluster.
as_owner() {
  if ((EUID == 0)); then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

uri_of() {
  echo "postgresql://$ROLE@/postgres?host=$1&port=$PORT"
}

# A server that answers on its socket (a killed one may linger as a zombie that pg_ctl counts).
running() {
  [[ -f "$1/data/postmaster.pid" ]] && "$BIN/pg_isready" -q -h "$1" -p $PORT
}

# A process that still runs (a zombie has ended: only its parent has yet to notice).
alive() {
  local state
  state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
  [[ -n "$state" && "$state" != Z ]]
}

random_password() {
  od -An -N24 -tx1 /dev/urandom | tr -d ' \n'
}

# Ends the server of DIR, also one that does not answer pg_ctl any more.
stop_server() {
  local dir="$1" pid
  [[ -f "$dir/data/postmaster.pid" ]] || return 0
  as_owner "$BIN/pg_ctl" -D "$dir/data" stop -m fast -w -t 30 >/dev/null 2>&1 && return
  pid="$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)"
  if [[ "$pid" =~ ^[0-9]+$ ]] && alive "$pid" &&
    [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == postgres ]]; then
    kill -KILL "$pid" 2>/dev/null || true
    while alive "$pid"; do sleep 0.1; done
  fi
}

stop_cluster() {
  [[ -e "$1" ]] || return 0
  stop_server "$1"
  rm -rf "$1"
}

start_cluster() {
  local dir="$1"
  ((${#dir} <= MAX_DIR_LENGTH)) || die "the folder's path is too long for a socket: $dir"
  if running "$dir" && [[ -f "$dir/pgpass" ]]; then
    uri_of "$dir"
    return
  fi
  # The remains of a killed run are cleared; the folder itself is kept (the caller may have made
  # it with mktemp).
  if [[ -e "$dir" ]]; then
    stop_server "$dir"
    find "$dir" -mindepth 1 -delete
  fi
  mkdir -p "$dir"
  chmod 700 "$dir"
  if ((EUID == 0)); then
    id postgres >/dev/null 2>&1 || die "started as root, but there is no postgres user to own the cluster"
    chown postgres: "$dir"
  fi
  as_owner test -w "$dir" || die "the cluster's owner cannot reach $dir (a parent folder is closed to it)"

  local admin_password password
  admin_password="$(random_password)"
  password="$(random_password)"
  # Files made by the owner, readable by nobody else (libpq refuses a password file others read).
  as_owner sh -c 'umask 077; cat > "$1"' sh "$dir/admin.pwfile" <<<"$admin_password"
  as_owner sh -c 'umask 077; cat > "$1"' sh "$dir/admin.pgpass" <<<"*:*:*:postgres:$admin_password"
  as_owner sh -c 'umask 077; cat > "$1"' sh "$dir/pgpass" <<<"*:*:*:$ROLE:$password"

  if ! as_owner "$BIN/initdb" -D "$dir/data" -U postgres --pwfile="$dir/admin.pwfile" \
    -A scram-sha-256 -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    die "initdb failed in $dir"
  fi
  rm -f "$dir/admin.pwfile"

  local settings=(-c listen_addresses= -c "unix_socket_directories=$dir" -c port=$PORT
    -c unix_socket_permissions=0700 -c max_connections=300)
  [[ "${ZELKORA_PG_DURABLE:-}" == 1 ]] ||
    settings+=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
  if ! as_owner "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "${settings[*]} ${ZELKORA_PG_OPTIONS:-}" start >/dev/null; then
    cat "$dir/server.log" >&2 || true
    die "the server did not start in $dir"
  fi

  # The role's password goes through standard input, never a command line.
  if ! as_owner env PGPASSFILE="$dir/admin.pgpass" "$BIN/psql" -X -q -v ON_ERROR_STOP=1 \
    "postgresql://postgres@/postgres?host=$dir&port=$PORT" >/dev/null \
    <<<"CREATE ROLE $ROLE LOGIN CREATEDB PASSWORD '$password';"; then
    stop_cluster "$dir"
    die "could not create the role $ROLE"
  fi
  rm -f "$dir/admin.pgpass"
  uri_of "$dir"
}

[[ $# == 2 && -n "$2" ]] || die "usage: cluster.sh start|stop DIR"
BIN="$(find_bin)"
case "$1" in
start) start_cluster "$2" ;;
stop) stop_cluster "$2" ;;
*) die "usage: cluster.sh start|stop DIR" ;;
esac
