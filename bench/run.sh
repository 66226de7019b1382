#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/ beside the sources, or $PELTO_BENCH_BUILD) and
# prints one table: path, our figure, the baseline's, the ratio, the goal and whether it is met.
# Run by hand on a quiet machine; the figures are ratios measured in the same run, so they travel
# across machines. Extra arguments (for example --smoke) go to every benchmark.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELTO_BENCH_BUILD:-$root/build-bench}
jobs=${PELTO_BENCH_JOBS:-4}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
benches=(bench_messages bench_video bench_mqtt bench_flood bench_whiteboard bench_chat bench_pdf bench_startup bench_memory bench_livemedia bench_webpage bench_logout)
benches+=(bench_idflood)
benches+=(bench_presence)
benches+=(bench_boardrejoin)
benches+=(bench_firstwebpage)
benches+=(bench_catchup)
benches+=(bench_boardundo)
benches+=(bench_boardremovals)
cmake --build "$build" -j"$jobs" --target "${benches[@]}" bench_empty_window pelto rtc_live_peer >/dev/null

export QT_QPA_PLATFORM=offscreen
out=$(mktemp)
trap 'rm -f "$out"' EXIT
failed=0
for b in "${benches[@]}"; do
    echo "running $b ..." >&2
    # The web engine needs a display: a virtual one where there is none.
    wrap=()
    if { [ "$b" = bench_webpage ] || [ "$b" = bench_firstwebpage ]; } && [ -z "${DISPLAY:-}" ] \
        && command -v xvfb-run >/dev/null; then
        wrap=(xvfb-run -a)
    fi
    if ! "${wrap[@]}" "$build/bin/$b" "$@" >>"$out" 2>/dev/null; then
        echo "$b failed" >&2
        failed=1
    fi
done
# scripts/run.sh to the login window, beside the program started by hand (the student's develop build,
# build-dev, which its first run builds when needed).
echo "running bench_runscript ..." >&2
if ! bash "$root/bench/bench_runscript.sh" "$@" >>"$out" 2>/dev/null; then
    echo "bench_runscript failed" >&2
    failed=1
fi

echo
echo "pelto benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
echo
{
    printf 'Path\tOurs\tBaseline\tRatio\tGoal\tMet\n'
    grep '^ROW' "$out" | cut -f2-
} | column -t -s $'\t'
echo
grep '^DETAIL' "$out" | cut -f2- | sed 's/^/  /'
exit $failed
