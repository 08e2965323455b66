#!/usr/bin/env bash
# Builds both Windows targets and the native core, then runs every test: the
# native tests, a short fuzz run of the UnZip core, and the Windows tests under
# Wine (with Xvfb where there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh

jobs=$(nproc)
for preset in win64 win32 native; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

unzip32/tests/check-exports.sh
ctest --preset native
unzip32/fuzz/run-short.sh
scripts/with-wine.sh ctest --preset win64
