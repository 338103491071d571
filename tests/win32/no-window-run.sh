#!/usr/bin/env bash
# no-window-run.sh PREFIX PROGRAM.exe: runs the window's program under Wine with no display, in
# a folder of its own (no files beside it), where its window cannot be made. It must end with
# exit code 1 and one line on the standard error that says so (beside the trace lines).
set -euo pipefail
prefix=$1
exe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/"
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY \
  bash "$(dirname "$0")/../../scripts/wine-run.sh" "$prefix" "Z:$work/$(basename "$exe")" \
  </dev/null >"$work/out" 2>"$work/err") || status=$?
cat "$work/err"
[ "$status" -eq 1 ] || { echo "exit code $status, not 1"; exit 1; }
said=$(grep -c "^$(basename "$exe" .exe): 无法创建程序窗口 / cannot make its window (Windows error " \
  "$work/err" || true)
[ "$said" -eq 1 ] || { echo "the line that says the window cannot be made: $said times"; exit 1; }
