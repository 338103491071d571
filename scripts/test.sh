#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite of the default build, then builds the Windows
# program and runs its tests under Wine (scripts/test-windows.sh). --linux-only stops after
# the first part. Tests run as many at a time as the machine has cores (CTEST_PARALLEL_LEVEL
# chooses another number).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
if [ "${1:-}" != --linux-only ]; then
  bash scripts/test-windows.sh
fi
