#!/usr/bin/env bash
# Fuzzes one target of tests/fuzz with libFuzzer (clang, address and undefined-behaviour
# sanitizers) for a bounded time, seeded with the repository's own samples.
#   tools/fuzz.sh TARGET [SECONDS] [more libFuzzer options]
# TARGET: nrbf_reader, json_records, layouts, server_form or picture_size; SECONDS defaults to 60.
# The corpus grows in build/fuzz/TARGET/corpus from run to run; a crash leaves its input in
# build/fuzz/TARGET/ (replay it with: build/fuzz/TARGET/fuzz_TARGET FILE). Needs clang; exits 0
# without fuzzing where clang is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARGET="${1:?usage: tools/fuzz.sh TARGET [SECONDS] [libFuzzer options]}"
SECONDS_TO_RUN="${2:-60}"
shift $(($# < 2 ? $# : 2))
OUT="${ZELKORA_BUILD_DIR:-$ROOT/build}/fuzz/$TARGET"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not installed: the $TARGET fuzz run is skipped"
  exit 0
fi

cd "$ROOT"
flags=() libs=() seeds=()
case "$TARGET" in
  nrbf_reader)
    sources=(engine/nrbf/{reader,writer,graph,records,json}.cpp engine/core/log.cpp)
    seeds=(tests/data/nrbf/*.bin) ;;
  json_records)
    sources=(engine/json/json.cpp engine/core/log.cpp)
    libs=(-lsimdjson)
    seeds=(tests/e2e/*.json server/demo/demo.json assets/*.json) ;;
  layouts)
    sources=(engine/core/*.cpp engine/ui/*.cpp)
    flags=(-DENGINE_ASSETS_DIR=\""$ROOT/assets"\")
    seeds=(assets/Prefabs/*.json) ;;
  server_form)
    sources=(server/form.cpp server/routes_common.cpp server/rate_limit.cpp server/security.cpp
             server/argon2id.cpp server/database.cpp server/clock.cpp server/log.cpp
             server/schema.cpp server/sqlite_engine.cpp server/postgres_engine.cpp
             server/sql_dialect.cpp)
    flags=($(pkg-config --cflags libpq))
    libs=($(pkg-config --libs libsodium libargon2 sqlite3 libpq) -lz -lpthread)
    seeds=() ;;
  picture_size)
    sources=(engine/http/image.cpp engine/core/log.cpp)
    libs=(-ljpeg -lpng)
    mapfile -t seeds < <(ls tests/data/pictures/*; find assets -name '*.png' | sort | head -20) ;;
  *)
    echo "unknown fuzz target $TARGET" >&2
    exit 2 ;;
esac

mkdir -p "$OUT/corpus"
((${#seeds[@]} == 0)) || cp "${seeds[@]}" "$OUT/corpus/" 2>/dev/null || true
if [[ "$TARGET" == server_form ]]; then
  printf 'email=a%%40b.com&password=x%%20y' >"$OUT/corpus/login"
  printf 'question_id=12&answer=5&searched=True&question_id=13' >"$OUT/corpus/answer"
  printf 'a&=b&c=%%zz&d=%%E2%%82%%AC+1&e=-2147483649' >"$OUT/corpus/odd"
fi
# One object per source, so that ccache (where installed) makes later builds quick.
compiler=(clang++)
command -v ccache >/dev/null 2>&1 && compiler=(ccache clang++)
sanitizers=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
mkdir -p "$OUT/objects"
objects=()
for source in "tests/fuzz/$TARGET.cpp" "${sources[@]}"; do
  object="$OUT/objects/${source//\//_}.o"
  "${compiler[@]}" -std=c++20 -O1 -g -fsanitize=fuzzer-no-link "${sanitizers[@]}" -I"$ROOT" \
    "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
clang++ -fsanitize=fuzzer "${sanitizers[@]}" "${objects[@]}" "${libs[@]}" -o "$OUT/fuzz_$TARGET"
cd "$OUT"
"./fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=1024 -timeout=5 \
  -max_len=65536 "$@" corpus
