#!/usr/bin/env bash
# station-window-screenshot.sh [OUT.png]: docs/station-window-win32.png, the Windows station
# window with eight cards in every state a slot shows (build-windows/tests/win32/
# station_window_screenshot.exe, the real window over a staged station) under Wine on the
# window tests' screen (tests/win32/window-fixture.sh), with the frame Wine draws. Needs the
# Windows build (scripts/test-windows.sh builds it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs/station-window-win32.png}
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
tests/win32/wine-window-run.sh "$state" "$prefix" \
  "$build/tests/win32/station_window_screenshot.exe" 2>"$state/shot.log" &
shot_pid=$!

window=
for _ in $(seq 200); do
  window=$(xdotool search --name 'KR9300E' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the station window did not show: $(cat "$state/shot.log")" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5  # the frame repaints as active, the bars paint
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "station-window-screenshot: $out"
