#!/usr/bin/env bash
# Builds both Windows targets and the native core, then runs every test: the
# native tests, the Windows tests under Wine (with Xvfb where there is no
# display) and a short fuzz run of the UnZip core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh

jobs=$(nproc)
for preset in win64 win32 native; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset native
scripts/with-wine.sh ctest --preset win64
if [ -x unzip32/fuzz/run-short.sh ]; then
  unzip32/fuzz/run-short.sh
fi
