#!/usr/bin/env bash
# Shows the main window under Xvfb (or the current display) and saves a
# screenshot of the screen for people to look at.
#   scripts/screenshot-main.sh [build-dir] [out.png]
# The window is shown by a child test of the main-window tests
# (MainWindow.DISABLED_ShowMainWindowChild); QOX.exe itself reads no command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
out=$(realpath -m "${2:-$build/main-window.png}")

ninja -C "$build" mainwindow_tests >/dev/null
exe="$build/tests/mainwindow/mainwindow_tests.exe"

"$root/scripts/with-wine.sh" bash -c '
  exe=$1; out=$2; wine_run=$3
  QOX_SHOW_SECONDS=12 "$wine_run" "$exe" --gtest_also_run_disabled_tests \
    --gtest_filter=MainWindow.DISABLED_ShowMainWindowChild >/dev/null 2>&1 &
  child=$!
  sleep 6
  import -window root "$out"
  wait "$child" || true
' screenshot "$exe" "$out" "$root/scripts/wine-run"
echo "$out"
