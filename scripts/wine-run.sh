#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]: runs a Windows program under Wine in PREFIX,
# quietly and headless. The prefix is made on first use (under a lock, since tests start in
# parallel), and a wineserver is kept running a while so that each program starts warm.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
command -v "$wine" >/dev/null || wine=wine64

if [ ! -e "$prefix/.dlv-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$prefix/.dlv-ready" ]; then
    rm -rf "$prefix"
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    wineserver -w 9>&-
    touch "$prefix/.dlv-ready"
  fi
  exec 9>&-
fi

# Keeps a server alive for a while after its last program, so that the next starts warm.
# Wine's own services start with the server's first program and live as long as it: that
# first program runs here, away from our output, or they would hold the caller's pipes open.
exec 9>"$prefix.lock"
flock 9
if wineserver -p "${DLV_WINESERVER_LINGER:-60}" </dev/null >/dev/null 2>&1 9>&-; then
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec "$wine" "$@"
