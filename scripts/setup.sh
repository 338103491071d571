#!/usr/bin/env bash
# Installs what the build, the tests, the benchmarks, the demo and the Windows build need on
# Debian 12 (skipping what is there), then configures and builds the default preset. Safe to
# run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build git python3
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev nlohmann-json3-dev
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-wqy-microhei
  xvfb xauth
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix
  desktop-file-utils udev
  dpkg-dev lintian appstream librsvg2-bin
  binutils-mingw-w64-x86-64
  mingw-w64-tools wine64 wine fonts-wine
  imagemagick xdotool
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# GoogleTest for the Windows build, from Debian's sources (skipped when built already).
bash scripts/build-gtest-mingw.sh

cmake --preset default >/dev/null
cmake --build --preset default
