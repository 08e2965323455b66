#!/usr/bin/env bash
# Builds the libFuzzer target on the native core (clang, address sanitizer),
# replays the regression corpus (the hostile archives of the tests), then
# fuzzes for a bounded time. Exits non-zero on any crash or hang.
#   unzip32/fuzz/run-short.sh [SECONDS]   (default 45)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-45}
work="$root/build/unzip32-fuzz"
mkdir -p "$work/corpus"

src="$root/unzip32/src"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/unzip32/include" -I"$src/core" -I"$src/posix" \
    "$src"/core/*.cpp "$src"/posix/posix_files.cpp "$here/fuzz_extract.cpp" \
    -lz -pthread -o "$work/fuzz_extract"

# Every regression case must pass on its own first. Without -timeout a hanging
# input would hold the replay for libFuzzer's default of 20 minutes; with it a
# hang ends the run with a non-zero status, here and while fuzzing.
"$work/fuzz_extract" -runs=0 -timeout=10 -artifact_prefix="$work/" "$here/corpus" 2>"$work/replay.log" || { tail -40 "$work/replay.log"; exit 1; }
# New inputs go to the work corpus; the committed corpus only seeds it. The
# target's own mutator sets size, offset and count fields to boundary values;
# the dictionary gives libFuzzer's mutations the record signatures and values.
"$work/fuzz_extract" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$here/zip.dict" -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "$here/corpus" 2>"$work/fuzz.log" ||
    { tail -60 "$work/fuzz.log"; exit 1; }
tail -12 "$work/fuzz.log"
