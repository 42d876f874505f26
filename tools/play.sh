#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to the client (e.g. --api URL).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "$ROOT/tools/packages/build.txt"
build_tree "$BUILD_DIR" -DZELKORA_TESTS=OFF
say "Starting the game"
exec "$BUILD_DIR/app/zelkora" "$@"
