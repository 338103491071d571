#!/usr/bin/env bash
# wine-window-run.sh STATEDIR PREFIX PROGRAM.exe [ARGS...]: scripts/wine-run.sh on the screen of
# the window fixture (window-fixture.sh), when it runs; without it (listing the tests at build
# time) the program runs with no screen. The program finds screenhost.py and ptyhost through
# the port files that the variables name.
set -euo pipefail
state=$1
shift
unset DISPLAY
if [ -s "$state/display" ] && DISPLAY=:$(cat "$state/display") xdotool getdisplaygeometry \
    >/dev/null 2>&1; then
  export DISPLAY=:$(cat "$state/display")
fi
export DLV_SCREENHOST_PORT_FILE="Z:$state/screenhost.port"
export DLV_PTYHOST_PORT_FILE="Z:$state/ptyhost.port"
exec "$(dirname "$0")/../../scripts/wine-run.sh" "$@"
