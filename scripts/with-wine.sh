#!/usr/bin/env bash
# Runs a command with a display (Xvfb when there is none) and a running
# wineserver for the build's Wine prefix; stops that wineserver afterwards.
#   scripts/with-wine.sh <command> [args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${QOX_WINEPREFIX:-$root/build/wineprefix}"
export QOX_WINEPREFIX="$WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ -z "${DISPLAY:-}" ] && [ -z "${QOX_IN_XVFB:-}" ]; then
  export QOX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# Wine processes start through wine-run, which keeps the address of Windows'
# shared user data free for them (see there).
wine_run="$root/scripts/wine-run"
mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_run" wineboot -i >/dev/null 2>&1 || true
  # Xvfb runs no window manager: Wine then draws the title bars and borders
  # itself, and does not wait for a window manager to confirm each hidden window.
  "$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  wineserver -w
fi
# One wineserver serves the prefix, started here with this display.
wineserver -k >/dev/null 2>&1 || true
wineserver -p
"$wine_run" wineboot >/dev/null 2>&1 || true

# Wine's desktop process (explorer.exe) ends about a second after the last
# Wine program, and the next program to use the desktop starts a new one,
# which keeps that program's standard error: a test's output then stays open
# for as long as any other Wine program runs, and CTest waits for it until its
# time-out. A program kept waiting for the whole command (cmd's pause on a
# pipe that never speaks) keeps the desktop that wineboot started.
keeper_pipe=$(mktemp -u "${TMPDIR:-/tmp}/qox-desktop.XXXXXX")
mkfifo "$keeper_pipe"
sleep infinity >"$keeper_pipe" &
keeper_writer=$!
setsid "$wine_run" cmd /c pause <"$keeper_pipe" >/dev/null 2>&1 &
finish() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$keeper_writer" 2>/dev/null || true
  rm -f "$keeper_pipe"
}
trap finish EXIT

status=0
"$@" || status=$?
exit $status
