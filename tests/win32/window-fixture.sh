#!/usr/bin/env bash
# window-fixture.sh start|stop PREFIX PTYHOST STATEDIR: the ctest fixture of the Windows window
# tests, in a Wine prefix of their own.
# start: a screen (screenhost.py: Xvfb, grabs and key presses), then the Wine fixture of
#        tests/wine (one wineserver for the run, ptyhost) started on that screen, so that Wine's
#        desktop shows its windows there; then the prefix's fonts, frames and display scale.
# stop:  the Wine fixture, then the screen.
set -euo pipefail
action=$1 prefix=$2 ptyhost=$3 state=$4
here=$(cd "$(dirname "$0")" && pwd)
wine_fixture=$here/../wine/wine-fixture.sh
export WINEPREFIX=$prefix WINEDEBUG=-all
wine=/usr/lib/wine/wine64
command -v "$wine" >/dev/null || wine=wine64

stop_screen() {
  if [ -f "$state/screenhost.pid" ]; then
    kill "$(cat "$state/screenhost.pid")" 2>/dev/null || true
    rm -f "$state/screenhost.pid" "$state/screenhost.port" "$state/display"
  fi
}

case $action in
  start)
    mkdir -p "$state"
    stop_screen
    # A server left by the build (test discovery) has its desktop on no screen: it goes first.
    wineserver -k 2>/dev/null || true
    setsid python3 "$here/screenhost.py" "$state" </dev/null >"$state/screenhost.log" 2>&1 &
    echo $! >"$state/screenhost.pid"
    for _ in $(seq 200); do
      [ -s "$state/screenhost.port" ] && break
      sleep 0.05
    done
    if [ ! -s "$state/screenhost.port" ]; then
      echo "screenhost did not start: $(cat "$state/screenhost.log")" >&2
      exit 1
    fi
    export DISPLAY=:$(cat "$state/display")
    bash "$wine_fixture" start "$prefix" "$ptyhost" "$state"
    iconv -f UTF-8 -t UTF-16LE "$here/window-prefix.reg" | { printf '\xff\xfe'; cat; } \
      >"$state/window-prefix.reg"
    "$wine" reg import "$(winepath -w "$state/window-prefix.reg")" </dev/null >/dev/null 2>&1
    # Port devices that a test killed on its time-out left behind would be listed with ports
    # that no longer open.
    "$wine" reg delete 'HKLM\System\CurrentControlSet\Enum\USB\VID_1D6B&PID_0104&MI_00' /f \
      </dev/null >/dev/null 2>&1 || true
    # Debian's Wine does not load its own fonts from /usr/share/wine/fonts: without Marlett the
    # frame's buttons show as letters. Tahoma's bold face stays out: with it the title's
    # Chinese shows as boxes, without it Wine finds the glyphs in the substitute.
    rm -f "$prefix/drive_c/windows/Fonts/tahomabd.ttf"
    for font in marlett.ttf tahoma.ttf; do
      [ -f "/usr/share/wine/fonts/$font" ] &&
        ln -sf "/usr/share/wine/fonts/$font" "$prefix/drive_c/windows/Fonts/$font"
    done
    ;;
  stop)
    bash "$wine_fixture" stop "$prefix" "$ptyhost" "$state" || true
    stop_screen
    ;;
  *)
    echo "usage: window-fixture.sh start|stop PREFIX PTYHOST STATEDIR" >&2
    exit 2
    ;;
esac
