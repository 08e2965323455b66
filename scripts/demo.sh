#!/usr/bin/env bash
# Runs the launcher on a demo course and tells what happened at each stage.
# Builds what is needed, makes build/demo-course/ (QOX.exe, unzip32.dll and
# QOXSESS1.bak, made with 7-Zip and the default password, holding
# SESSION1\main.exe), then runs QOX.exe under Wine with its X11 graphics
# driver, with Xvfb where there is no display, and leaves a picture of the
# splash window, taken while it shows, in build/demo-course/splash.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${QOX_DEMO_INNER:-}" ]; then
  scripts/setup.sh
  echo "== Building the launcher, its UnZip library and the demo session program"
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$(nproc)" --target QOX unzip32 qox_demo_session >/dev/null

  course="$root/build/demo-course"
  rm -rf "$course" && mkdir -p "$course"
  cp dist/win64/QOX.exe dist/win64/unzip32.dll "$course/"
  (cd build/win64/democourse && 7z a -tzip -pmorvekaln -mem=ZipCrypto "$course/QOXSESS1.bak" SESSION1 >/dev/null)
  echo "== Demo course in $course:"
  ls -l "$course" | tail -n +2 | awk '{print "   " $5 "\t" $9}'
  echo "   QOXSESS1.bak holds (password-protected):"
  7z l -slt "$course/QOXSESS1.bak" | awk -F' = ' '/^Path = SESSION/ {p=$2} /^Encrypted = / {print "     " p "  (encrypted: " $2 ")"}'

  export QOX_WINEPREFIX="$root/build/demo-prefix"
  export QOX_DEMO_INNER=1
  exec scripts/with-wine.sh "$0" "$@"
fi

course="$root/build/demo-course"
temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
mkdir -p "$temp"
record="$course/session-record.txt"
rm -f "$record" "$course/splash.png"
# Windows are drawn only by a real graphics driver: the X11 one, not the null one.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1

# The splash window: the launcher's borderless 450 x 320 window, as X sees it.
splash_window() {
  xwininfo -root -children 2>/dev/null | awk '/\("qox.exe" "qox.exe"\)/ && / 450x320\+/ {print $1; exit}'
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# Takes a picture of the splash window while it shows: the launcher is held
# still for the moment of the picture, so that the splash cannot be hidden
# half-way. The picture is kept only when the splash is drawn in it (the
# artwork's many colours, not one flat or black area).
capture_splash() {  # <window id> <launcher's process> <picture>
  local part="$3.part.png" colours spread
  rm -f "$part"
  kill -STOP "$2" 2>/dev/null || return 1
  if viewable "$1"; then import -window "$1" "$part" 2>/dev/null || true; fi
  kill -CONT "$2" 2>/dev/null || true
  [ -s "$part" ] || return 1
  colours=$(identify -format '%k' "$part" 2>/dev/null || echo 0)
  spread=$(convert "$part" -format '%[fx:int(1000*standard_deviation)]' info: 2>/dev/null || echo 0)
  if [ "$colours" -gt 256 ] && [ "$spread" -gt 50 ]; then
    mv "$part" "$3"
    return 0
  fi
  rm -f "$part"
  return 1
}

list_temp() {
  local found=0
  for name in SESSION1 SESSION2 SESSION3 SESSION4 SESSION5 SESSION6 SESSION1.zip SESSION2.zip QOXSESS1.bak; do
    if [ -e "$temp/$name" ]; then echo "   $name"; found=1; fi
  done
  [ $found = 1 ] || echo "   (nothing of the sessions)"
}

echo "== The temporary folder (C:\\users\\$(id -un)\\Temp) before the run:"
list_temp

echo "== Starting QOX.exe"
export QOX_SESSION_RECORD="$(winepath -w "$record" 2>/dev/null)"
export QOX_SESSION_SECONDS="${QOX_SESSION_SECONDS:-4}"
start=$(date +%s.%N)
(cd "$course" && exec wine QOX.exe) &
pid=$!

shot_taken=0
saw_splash=0
saw_zip=0
saw_session=0
while kill -0 $pid 2>/dev/null; do
  if [ $shot_taken = 0 ] && [ $saw_session = 0 ]; then
    window=$(splash_window)
    if [ -n "$window" ] && viewable "$window"; then
      saw_splash=1
      if capture_splash "$window" $pid "$course/splash.png"; then
        echo "   splash window shown: screenshot in $course/splash.png"
        shot_taken=1
      fi
    fi
  fi
  if [ $saw_zip = 0 ] && [ -e "$temp/SESSION1.zip" ]; then
    echo "   copied QOXSESS1.bak to the temporary folder as SESSION1.zip"; saw_zip=1
  fi
  if [ $saw_session = 0 ] && [ -s "$record" ]; then
    echo "   extracted SESSION1; the splash is hidden and the session program runs:"
    sed '/^started=/d; /^pid=/d; /^ended=/d; s/^/     /' "$record"
    echo "   (its window \"Adobe Flash Player 10\" closes by itself after $QOX_SESSION_SECONDS seconds)"
    saw_session=1
  fi
  sleep 0.1
done
status=0
wait $pid || status=$?
end=$(date +%s.%N)
case $status in
  1) meaning=" (a run-time error ended it)" ;;
  2) meaning=" (the session program could not be started)" ;;
  *) meaning="" ;;
esac

[ $shot_taken = 1 ] || if [ $saw_splash = 1 ]; then
  echo "   the splash window showed, but no picture of it could be taken"
else
  echo "   the splash window was not seen"
fi
[ $saw_session = 1 ] || { echo "   the session program did not run"; [ -s "$record" ] && sed 's/^/     /' "$record"; }
echo "== QOX.exe ended with exit code $status$meaning after $(python3 -c "print(f'{$end - $start:.1f}')") s (the clean-up pauses one second per session folder)"
echo "== The temporary folder after the run:"
list_temp
