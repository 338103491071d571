#!/usr/bin/env bash
# Builds the Windows preset (mingw-w64) and runs its tests under Wine, in the build's own Wine
# prefix, with one wineserver kept running for the run and stopped at the end; the window
# tests run in a prefix of their own on an Xvfb screen (tests/win32). Expects the set-up
# (scripts/setup.sh) to have run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-gtest-mingw.sh
# Also what the window tests' fixture leaves when a run is cut short: its wineserver and screen.
stop_wine() {
  WINEPREFIX=$PWD/build-windows/wine-prefix wineserver -k 2>/dev/null || true
  bash tests/win32/window-fixture.sh stop "$PWD/build-windows/wine-window-prefix" none \
    "$PWD/build-windows/tests/win32/state" >/dev/null 2>&1 || true
}
trap stop_wine EXIT

start=$(date +%s)
cmake --preset windows >/dev/null
cmake --build --preset windows
built=$(date +%s)
ctest --preset windows -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
echo "test-windows: build $((built - start)) s, tests $(($(date +%s) - built)) s"
