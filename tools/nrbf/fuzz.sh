#!/usr/bin/env bash
# Fuzzes the NRBF reader for a bounded time (default 60 s) with libFuzzer, seeded with the
# mono fixtures. Needs clang; exits 0 without fuzzing where clang is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
OUT="${ZELKORA_BUILD_DIR:-$ROOT/build}/fuzz"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not installed: the NRBF fuzz run is skipped"
  exit 0
fi
mkdir -p "$OUT/corpus"
cp "$ROOT"/tests/data/nrbf/*.bin "$OUT/corpus/"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$ROOT" "$ROOT"/tools/nrbf/fuzz_reader.cpp "$ROOT"/engine/nrbf/{reader,writer,graph,records,json}.cpp \
  "$ROOT"/engine/core/log.cpp -o "$OUT/fuzz_nrbf_reader"
"$OUT/fuzz_nrbf_reader" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=1024 -timeout=5 \
  -max_len=65536 "$OUT/corpus"
