#!/usr/bin/env bash
# Builds the Windows preset (mingw-w64) and runs its tests under Wine, in the build's own Wine
# prefix, with one wineserver kept running for the run and stopped at the end. Expects the
# set-up (scripts/setup.sh) to have run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-gtest-mingw.sh
stop_wine() { WINEPREFIX=$PWD/build-windows/wine-prefix wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

start=$(date +%s)
cmake --preset windows >/dev/null
cmake --build --preset windows
built=$(date +%s)
ctest --preset windows
echo "test-windows: build $((built - start)) s, tests $(($(date +%s) - built)) s"
