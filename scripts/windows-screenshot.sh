#!/usr/bin/env bash
# windows-screenshot.sh [OUT.png]: docs/windows.png, the Windows window in the middle of a
# download: the demo (build-windows/tools/demo/DownLoad_Varro_demo.exe, copied with its sample
# files to C:\DownLoad_Varro\demo as a user would unpack it) under Wine on the window tests'
# screen (tests/win32/window-fixture.sh), with the frame Wine draws, grabbed once the bar is
# about halfway. Needs the Windows build (scripts/test-windows.sh builds it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs/windows.png}
build=$root/build-windows
prefix=$build/wine-window-prefix
state=$(mktemp -d)
unpacked=$prefix/drive_c/DownLoad_Varro
demo_pid=
finish() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  bash tests/win32/window-fixture.sh stop "$prefix" none "$state" >/dev/null 2>&1 || true
  rm -rf "$state" "$unpacked"
}
trap finish EXIT

bash tests/win32/window-fixture.sh start "$prefix" "$build/tests/wine/ptyhost-host" "$state"
export DISPLAY=:$(cat "$state/display")
mkdir -p "$unpacked/demo"
for file in DownLoad_Varro_demo.exe sumsang.cfg hynix.cfg datafile_s datafile_h; do
  cp "$build/tools/demo/$file" "$unpacked/demo/"
done
tests/win32/wine-window-run.sh "$state" "$prefix" 'C:\DownLoad_Varro\demo\DownLoad_Varro_demo.exe' \
  2>"$state/demo.log" &
demo_pid=$!

# The demo traces each step of the bar as "post WM_DL_PROGRESS(N, 0)".
for _ in $(seq 600); do
  percent=$(grep -o 'WM_DL_PROGRESS([0-9]*' "$state/demo.log" | tail -1 | tr -dc 0-9 || true)
  [ -n "$percent" ] && [ "$percent" -ge 45 ] && break
  sleep 0.1
done
[ -n "$percent" ] && [ "$percent" -ge 45 ] || { echo "the download did not get going" >&2; exit 1; }

window=$(xdotool search --name 'KR9300E' | head -1)
xdotool windowfocus --sync "$window"
sleep 0.3  # the frame repaints as active
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "windows-screenshot: $out at ${percent} %"
