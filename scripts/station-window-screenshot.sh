#!/usr/bin/env bash
# station-window-screenshot.sh [--demo] [OUT.png [DPI]]: a picture of the Windows station
# window (docs/station-window-win32.png is the --demo one) with eight cards in every state a
# slot shows (build-windows/tests/win32/station_window_screenshot.exe, the real window over a
# staged station) under Wine on the
# window tests' screen (tests/win32/window-fixture.sh), with the frame Wine draws. Needs the
# Windows build (scripts/test-windows.sh builds it). DPI (96 unless given: 144 is 150 %, 192 is
# 200 %) is the display scale the window is shown at.
# With --demo first, the window is the station demo's (build-windows/tools/demo/
# DownLoad_Varro_station_demo.exe) during its run of eight simulated cards, grabbed a few
# seconds in, when some cards are done, its two faulty ones have failed and others are written.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
demo=
if [ "${1:-}" = --demo ]; then
  demo=1
  shift
fi
out=${1:-docs/station-window-win32.png}
dpi=${2:-96}
build=$root/build-windows
prefix=$build/wine-window-prefix
state=$(mktemp -d)
shot_pid=
finish() {
  [ -n "$shot_pid" ] && kill "$shot_pid" 2>/dev/null || true
  bash tests/win32/window-fixture.sh stop "$prefix" none "$state" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap finish EXIT

bash tests/win32/window-fixture.sh start "$prefix" "$build/tests/wine/ptyhost-host" "$state"
export DISPLAY=:$(cat "$state/display")
WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
program=$build/tests/win32/station_window_screenshot.exe
[ -n "$demo" ] && program=$build/tools/demo/DownLoad_Varro_station_demo.exe
tests/win32/wine-window-run.sh "$state" "$prefix" "$program" 2>"$state/shot.log" &
shot_pid=$!

window=
for _ in $(seq 200); do
  window=$(xdotool search --name 'KR9300E' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the station window did not show: $(cat "$state/shot.log")" >&2; exit 1; }
xdotool windowfocus --sync "$window"
[ -n "$demo" ] && sleep "${DLV_DEMO_GRAB_AFTER_S:-6}"  # into the demo's run
sleep 0.5  # the frame repaints as active, the bars paint
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "station-window-screenshot: $out"
