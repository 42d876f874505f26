#!/usr/bin/env bash
# Builds everything, tests included, and runs the whole test suite twice: in the normal tree
# ($BUILD_DIR), then in a tree built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer ($BUILD_DIR-asan), where any finding fails its test. The two trees
# are built side by side and share ccache.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "$ROOT/tools/packages/build.txt" "$ROOT/tools/packages/test.txt"
ASAN_DIR="${ZELKORA_ASAN_BUILD_DIR:-$BUILD_DIR-asan}"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Not run in the sanitizer tree: the fuzz run builds its own sanitized program (the same run
# twice would only double its time).
SANITIZER_SKIP='^fuzz\.'
# Any finding ends the program with a failure: leaks at exit, undefined behaviour at once. The
# reports go to files, so that a finding is seen even in a program whose output a test drops (a
# server started by an end-to-end script) or whose failure a test expects.
REPORTS="$ASAN_DIR/sanitizer-reports"
SANITIZER_ENV=(
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:log_path=$REPORTS/asan"
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$REPORTS/ubsan"
)

# Runs build_tree in the background with its output marked by a tag.
build_in_background() {
  local tag="$1"
  shift
  build_tree "$@" > >(sed -u "s/^/[$tag] /") 2>&1 &
}

say "Building the normal and the sanitizer trees side by side"
build_in_background build "$BUILD_DIR" -DZELKORA_TESTS=ON
normal=$!
build_in_background asan "$ASAN_DIR" -DZELKORA_TESTS=ON -DZELKORA_SANITIZE=ON
sanitized=$!
failed=0
wait "$normal" || failed=1
wait "$sanitized" || failed=1
((failed == 0)) || { say "A build failed (see the lines above)"; exit 1; }

# Both runs share one throwaway PostgreSQL cluster (each test makes its own database in it). It is
# stopped and removed on any exit; a run killed before its trap ran is cleaned up by the next one
# through the folder's name kept in the build tree.
CLUSTER="$ROOT/tools/postgres/cluster.sh"
CLUSTER_NOTE="$BUILD_DIR/test-postgres.dir"
if [[ -f "$CLUSTER_NOTE" ]]; then
  "$CLUSTER" stop "$(cat "$CLUSTER_NOTE")" || true
fi
PG_DIR="$(mktemp -d "${TMPDIR:-/tmp}/zelkora-pg.XXXXXX")"
echo "$PG_DIR" >"$CLUSTER_NOTE"
stop_cluster() {
  "$CLUSTER" stop "$PG_DIR" && rm -f "$CLUSTER_NOTE"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
say "Starting a throwaway PostgreSQL cluster in $PG_DIR"
PG_URI="$("$CLUSTER" start "$PG_DIR" | tail -n 1)" && [[ "$PG_URI" == postgresql://* ]] ||
  { say "The PostgreSQL cluster did not start (see the lines above)"; exit 1; }
export ZELKORA_TEST_POSTGRES="$PG_URI" PGPASSFILE="$PG_DIR/pgpass"

# run_ctest DIR COMMAND...: runs in the background, so that an interruption reaches the trap at
# once, and in a process group of its own, so that the interruption also ends the tests' own
# processes (servers, clients) rather than leave them running against a removed cluster.
run_ctest() {
  (cd "$1" && shift && exec setsid "$@") &
  child=$!
  trap 'kill -- -"$child" 2>/dev/null; exit 130' INT
  trap 'kill -- -"$child" 2>/dev/null; exit 143' TERM
  wait "$child"
}

say "Running the tests"
run_ctest "$BUILD_DIR" ctest --output-on-failure --timeout 600 -j "$JOBS"

say "Running the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
status=0
run_ctest "$ASAN_DIR" env "${SANITIZER_ENV[@]}" ctest --output-on-failure --timeout 600 -j "$JOBS" \
  -E "$SANITIZER_SKIP" || status=1
if [[ -n "$(ls -A "$REPORTS")" ]]; then
  for report in "$REPORTS"/*; do
    say "Sanitizer report $(basename "$report")"
    cat "$report"
  done
  status=1
fi
exit "$status"
