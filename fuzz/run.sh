#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each on a copy of its seed corpus in a temporary
# folder (the repo is not written), and prints per target the executions and whether it
# crashed. Exit code: 0 no crash, 1 a target crashed (or hung, leaked, ran out of memory),
# 2 usage or build error. Crash inputs are kept in <build dir>/fuzz-artifacts/<target>/.
#
#   bash fuzz/run.sh [--seconds N] [--runs N] [--jobs J] [--build-dir DIR] [--keep DIR]
#                    [target ...]
#
#   --seconds N    time per target (-max_total_time; 0: no bound), default 60
#   --runs N       executions per target (-runs; 0: no bound), default 0
#   --jobs J       targets run at the same time, default: all of them (at most the cores)
#   --build-dir D  the fuzz build, default $DLV_FUZZ_BUILD_DIR or build-fuzz in the repo;
#                  configured with the "fuzz" preset when it has no cache yet, and the fuzz
#                  targets (only those) are brought up to date before running
#   --keep DIR     keep each target's grown corpus and log in DIR instead of deleting them
#   target ...     names as in fuzz/CMakeLists.txt (default: all)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds=60
runs=0
jobs=0
build="${DLV_FUZZ_BUILD_DIR:-$repo/build-fuzz}"
keep=""
selected=()

usage() {
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="${2:?}"; shift 2 ;;
        --runs) runs="${2:?}"; shift 2 ;;
        --jobs) jobs="${2:?}"; shift 2 ;;
        --build-dir) build="${2:?}"; shift 2 ;;
        --keep) keep="${2:?}"; shift 2 ;;
        -h|--help) usage ;;
        -*) echo "run.sh: unknown option $1" >&2; usage ;;
        *) selected+=("$1"); shift ;;
    esac
done
for number in "$seconds" "$runs" "$jobs"; do
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "run.sh: not a number: $number" >&2; exit 2; }
done

cd "$repo"
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "== configuring $build (preset fuzz)"
    cmake --preset fuzz -B "$build" >/dev/null || exit 2
fi
echo "== building the fuzz targets in $build"
cmake --build "$build" --target fuzz_all >/dev/null || { echo "run.sh: build failed" >&2; exit 2; }

# "target corpus-folder" per line, written when the build is configured.
table="$build/fuzz/targets.txt"
[ -f "$table" ] || { echo "run.sh: $table missing; is DLV_FUZZ on?" >&2; exit 2; }
declare -A corpus_of=()
all=()
while read -r name corpus; do
    corpus_of[$name]="$corpus"
    all+=("$name")
done < "$table"
[ ${#selected[@]} -gt 0 ] || selected=("${all[@]}")
for name in "${selected[@]}"; do
    [ -n "${corpus_of[$name]:-}" ] || { echo "run.sh: no target $name" >&2; exit 2; }
done

cores="$(nproc)"
[ "$jobs" -gt 0 ] || jobs=${#selected[@]}
[ "$jobs" -le "$cores" ] || jobs="$cores"

work="$(mktemp -d "${TMPDIR:-/tmp}/dlv-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"

run_one() {
    local name="$1" folder="$work/$1"
    mkdir -p "$folder/corpus" "$folder/artifacts"
    cp -R "$repo/fuzz/corpus/${corpus_of[$name]}/." "$folder/corpus/"
    local status=0 bound=-1
    [ "$runs" = 0 ] || bound="$runs"
    # The core's trace lines go to stderr: -close_fd_mask=2 drops them and keeps libFuzzer's
    # own report. A single input that takes 25 s counts as a hang.
    "$build/fuzz/$name" -close_fd_mask=2 -print_final_stats=1 -timeout=25 \
        -max_total_time="$seconds" -runs="$bound" -artifact_prefix="$folder/artifacts/" \
        "$folder/corpus" >"$folder/log" 2>&1 || status=$?
    echo "$status" >"$folder/status"
}

echo "== running ${#selected[@]} target(s), ${seconds} s / ${runs} runs each (0: no bound), $jobs at a time"
running=0
for name in "${selected[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
done
wait || true

crashed=()
printf '%-28s %14s %8s  %s\n' target executions seconds result
for name in "${selected[@]}"; do
    folder="$work/$name"
    status="$(cat "$folder/status" 2>/dev/null || echo 99)"
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/log" | tail -n 1)"
    taken="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$folder/log" | tail -n 1)"
    found="$(ls "$folder/artifacts" 2>/dev/null | wc -l)"
    if [ "$status" = 0 ] && [ "$found" = 0 ]; then
        result="no crash"
    else
        crashed+=("$name")
        mkdir -p "$artifacts/$name"
        cp -R "$folder/artifacts/." "$artifacts/$name/" 2>/dev/null || true
        cp "$folder/log" "$artifacts/$name/log"
        result="CRASHED (exit $status): inputs and log in $artifacts/$name"
    fi
    printf '%-28s %14s %8s  %s\n' "$name" "${executions:-?}" "${taken:-?}" "$result"
done
for name in "${crashed[@]}"; do
    echo "---- $name: end of its log"
    grep -v '^#[0-9]' "$work/$name/log" | tail -n 40
done
if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp -R "$work/." "$keep/"
    echo "corpora and logs kept in $keep"
fi
[ ${#crashed[@]} -eq 0 ] || exit 1
