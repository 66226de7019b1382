#!/usr/bin/env bash
# A local run to the login window: the time from starting scripts/run.sh with nothing to build until
# its program has shown the login window (the broker, the API server, the install layout and the
# launcher on the way), against the same program started by hand, in the same run. The program's
# marker is the main-log line it writes right after the login window is shown, with its time in epoch
# milliseconds (as bench_startup reads it).
#   bench_runscript.sh [--smoke]
# Uses the student's develop build of scripts/run.sh (build-dev, or $PELTO_BUILD_DIR); the first run
# builds it when needed and is not counted. Offscreen; a registry and data folders of its own, so it
# neither joins nor meets another run. Prints ROW and DETAIL lines as the other benchmarks do.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=7
if [ "${1:-}" = --smoke ]; then
    runs=1
fi
build=${PELTO_BUILD_DIR:-build-dev}
case $build in
/*) ;;
*) build=$root/$build ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-runscript-XXXXXX")
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export PELTO_RUN_REGISTRY=$work/registry XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
    XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen PELTO_BUILD_DIR=$build
unset DISPLAY WAYLAND_DISPLAY PELTO_OPEN_CLASS PELTO_SECOND_CLIENT PELTO_LIVE_MEDIA PELTO_STUDENT_MAIN || true

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
# shown_after MS: the time of the first marker at or after MS, once there is one (a minute at most).
shown_after() {
    local from=$1 i at
    for ((i = 0; i < 3000; i++)); do
        at=$(cat "$work"/data/pelto/log2/*.log 2>/dev/null \
            | awk -v from="$from" '/AsyncMicphoneVolumnKeeper Init/ && $1 >= from { print $1; exit }')
        if [ -n "$at" ]; then
            echo "$at"
            return 0
        fi
        sleep 0.02
    done
    echo "no login window within a minute" >&2
    return 1
}
# The pids of the program of the run's install root.
installed_programs() {
    local exe real
    real=$(cd "$build" && pwd -P)
    for exe in /proc/[0-9]*/exe; do
        case $(readlink "$exe" 2>/dev/null) in
        "$real"/install-root/*/pelto)
            exe=${exe#/proc/}
            echo "${exe%/exe}"
            ;;
        esac
    done
}
# One run of scripts/run.sh: prints its time to the login window; the program is then ended, and
# the run with it.
through_run_script() {
    local from at run pid
    from=$(now_ms)
    "$root/scripts/run.sh" >>"$work/run.log" 2>&1 &
    run=$!
    started+=("$run")
    at=$(shown_after "$from") || return 1
    for pid in $(installed_programs); do
        kill "$pid" 2>/dev/null || true
    done
    wait "$run" || true
    echo $((at - from))
}
# The same program started by hand.
by_hand() {
    local from at program
    from=$(now_ms)
    "$build/bin/pelto" >>"$work/bare.log" 2>&1 &
    program=$!
    started+=("$program")
    at=$(shown_after "$from") || return 1
    kill "$program" 2>/dev/null || true
    wait "$program" || true
    echo $((at - from))
}
median() {
    printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
# Warm-up: builds what is missing, makes the data folders and the install layout.
through_run_script >/dev/null
by_hand >/dev/null
ours=()
bare=()
pairs=()
for ((i = 0; i < runs; i++)); do
    a=$(through_run_script)
    b=$(by_hand)
    ours+=("$a")
    bare+=("$b")
    pairs+=("$a/$b")
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
o=$(median "${ours[@]}")
b=$(median "${bare[@]}")
ratio=$(awk -v o="$o" -v b="$b" 'BEGIN { printf "%.2f", o / (b > 0 ? b : 1) }')
met=no
if [ "$o" -le 2500 ]; then
    met=yes
fi
printf 'ROW\t%s\t%s ms\t%s ms\t%s\t%s\t%s\n' "run.sh to the login window, nothing to build (median)" "$o" "$b" \
    "$ratio" "<= 2500 ms" "$met"
printf 'DETAIL\t%s\n' "run.sh to the login window runs, ms (run.sh/the program by hand): ${pairs[*]}; load $load_before to $load_after"
