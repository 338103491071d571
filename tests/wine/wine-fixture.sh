#!/usr/bin/env bash
# wine-fixture.sh start|stop PREFIX PTYHOST STATEDIR: the ctest fixture of the Windows tests.
# start: makes the prefix if needed and keeps one wineserver running for the whole test run,
#        then starts ptyhost, which lends ptys as COM ports (its TCP port in STATEDIR/ptyhost.port).
# stop:  stops ptyhost and the wineserver.
# Both delete the port devices that tests made in the prefix's registry: no test deletes a key
# itself while others may search the device tree (see PortDevices.h).
set -euo pipefail
action=$1 prefix=$2 ptyhost=$3 state=$4
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../../scripts/wine-run.sh
export WINEPREFIX=$prefix
forget_test_devices() {
  "$runner" "$prefix" reg import "Z:$here/test-devices-removed.reg" </dev/null >/dev/null 2>&1 || true
}

case $action in
  start)
    mkdir -p "$state"
    # Makes the prefix on first use and warms Wine's services away from ctest's pipes.
    "$runner" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
    # A server with no idle limit for the run (an idle one left by the build keeps going).
    wineserver -p </dev/null >/dev/null 2>&1 || true
    forget_test_devices
    if [ -f "$state/ptyhost.pid" ]; then kill "$(cat "$state/ptyhost.pid")" 2>/dev/null || true; fi
    rm -f "$state/ptyhost.port"
    setsid "$ptyhost" "$prefix/dosdevices" "$state/ptyhost.port" \
      </dev/null >"$state/ptyhost.log" 2>&1 &
    echo $! >"$state/ptyhost.pid"
    for _ in $(seq 200); do
      [ -s "$state/ptyhost.port" ] && exit 0
      sleep 0.05
    done
    echo "ptyhost did not start: $(cat "$state/ptyhost.log")" >&2
    exit 1
    ;;
  stop)
    [ -e "$prefix/.dlv-ready" ] && forget_test_devices
    if [ -f "$state/ptyhost.pid" ]; then
      kill "$(cat "$state/ptyhost.pid")" 2>/dev/null || true
      rm -f "$state/ptyhost.pid" "$state/ptyhost.port"
    fi
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: wine-fixture.sh start|stop PREFIX PTYHOST STATEDIR" >&2
    exit 2
    ;;
esac
