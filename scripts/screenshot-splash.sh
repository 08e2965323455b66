#!/usr/bin/env bash
# Takes a picture of the splash window while it shows, under Xvfb, into
# build/screenshots/splash.png. The splash shows from the launcher's start
# until its session program starts, so the demo run is what shows it; the demo
# keeps a picture only when the splash is drawn in it, and this script tries
# the demo again (three runs at most) when it got none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shot="$root/build/demo-course/splash.png"
out="$root/build/screenshots/splash.png"
mkdir -p "$root/build/screenshots"
rm -f "$out"
for run in 1 2 3; do
  "$root/scripts/demo.sh" >/dev/null
  if [ -s "$shot" ]; then
    cp "$shot" "$out"
    echo "$out"
    exit 0
  fi
  echo "screenshot-splash: run $run took no picture of the splash window" >&2
done
exit 1
