#!/usr/bin/env bash
# Builds Debian's GoogleTest sources (/usr/src/googletest) with the mingw-w64 toolchain and
# installs them into build-deps/googletest-mingw-w64, where the toolchain file finds them.
# Does nothing when that prefix is there already; pass --force to build it again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$root/build-deps/googletest-mingw-w64
work=$root/build-deps/googletest-mingw-w64-build

if [ "${1:-}" != --force ] && [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  exit 0
fi
rm -rf "$work" "$prefix"
cmake -S /usr/src/googletest -B "$work" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DDLV_WINEPREFIX="$work/wine-prefix" \
  -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$work"
cmake --install "$work" >/dev/null
rm -rf "$work"
echo "build-gtest-mingw: GoogleTest for mingw-w64 is in $prefix"
