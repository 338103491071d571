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

# On a loaded machine Wine now and then ends at once and without a word, before the program
# has started (a program under Wine takes 100 ms at the least to start and end): that start
# is tried once more. A program that ran keeps its exit code. The first try is a child of this
# script, killed with it (a test's time-out), so that it cannot outlive the test.
started=$(date +%s%3N)
status=0
setpriv --pdeathsig KILL "$wine" "$@" || status=$?
if [ "$status" -ne 0 ] && [ $(($(date +%s%3N) - started)) -lt 40 ]; then
  echo "wine-run.sh: wine ended with $status before $1 could start; starting it once more" >&2
  exec "$wine" "$@"
fi
exit "$status"
