#!/usr/bin/env bash
# Takes a screenshot of the splash window while it shows, under Xvfb, into
# build/screenshots/splash.png. The demo course makes the splash stay for the
# whole session run, so the demo is what shows it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/demo.sh" >/dev/null
mkdir -p "$root/build/screenshots"
cp "$root/build/demo-course/splash.png" "$root/build/screenshots/splash.png"
echo "$root/build/screenshots/splash.png"
