#!/usr/bin/env bash
# Configures and builds every CMake build type from a clean folder with GCC and with clang, and
# the windows preset with mingw-w64, all with warnings as errors, and prints a line per build.
# Too slow for CI on a small machine: a maintainer's check before a release or a compiler
# change. Builds only; the tests run in CI.
#
#   bash scripts/check-build-types.sh [--keep] [compiler:type ...]
#
#   compiler:type  e.g. gcc:Release, clang:Debug, mingw:windows; default: every build type
#                  with gcc and clang, then mingw:windows
#   --keep         keep the build folders (build-types/<compiler>-<type>) after a clean build
#
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL if set, else nproc. A caller who exported
# CMAKE_C_COMPILER_LAUNCHER/CMAKE_CXX_COMPILER_LAUNCHER (ccache) gets it here as well.
# Exit code 0: every build built; 1: one failed (its log stays in build-types/).
set -euo pipefail
cd "$(dirname "$0")/.."

keep=0
builds=()
for arg in "$@"; do
  case $arg in
    --keep) keep=1 ;;
    *:*) builds+=("$arg") ;;
    *) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
if [ ${#builds[@]} -eq 0 ]; then
  for compiler in gcc clang; do
    for type in Debug Release RelWithDebInfo MinSizeRel; do builds+=("$compiler:$type"); done
  done
  builds+=(mingw:windows)
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
root=build-types
mkdir -p "$root"

failed=()
for build in "${builds[@]}"; do
  compiler=${build%%:*} type=${build#*:}
  dir=$root/$compiler-$type
  rm -rf "$dir"
  case $compiler in
    gcc) configure=(-B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DDLV_WERROR=ON
                    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
    clang) configure=(-B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DDLV_WERROR=ON
                      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
    mingw) bash scripts/build-gtest-mingw.sh >/dev/null
           configure=(--preset "$type" -B "$dir") ;;
    *) echo "check-build-types: unknown compiler $compiler (gcc, clang, mingw)" >&2; exit 2 ;;
  esac
  start=$(date +%s)
  built=0
  cmake "${configure[@]}" >"$dir.log" 2>&1 && cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 &&
    built=1
  # The Windows build lists its tests under Wine: the servers it leaves in its prefixes go
  # before their folder does.
  for prefix in "$dir"/wine*-prefix; do
    [ -d "$prefix" ] && WINEPREFIX=$PWD/$prefix wineserver -k 2>/dev/null || true
  done
  if [ "$built" = 1 ]; then
    result=built
    [ "$keep" = 1 ] || rm -rf "$dir"
    rm -f "$dir.log"
  else
    result="FAILED: see $dir.log"
    failed+=("$build")
  fi
  printf '%-22s %5d s  %s\n' "$build" "$(($(date +%s) - start))" "$result"
done
[ ${#failed[@]} -eq 0 ] || { echo "check-build-types: failed: ${failed[*]}" >&2; exit 1; }
echo "check-build-types: all ${#builds[@]} builds built"
