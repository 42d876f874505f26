#!/usr/bin/env bash
# Builds everything, tests included, and runs the whole test suite.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "$ROOT/tools/packages/build.txt" "$ROOT/tools/packages/test.txt"
build_tree -DZELKORA_TESTS=ON
say "Running the tests"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 -j "$(nproc 2>/dev/null || echo 2)"
