#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on its seed corpus and stops by itself:
#   scripts/fuzz.sh [seconds per target, default 30] [target...]
# Needs the sanitizer build (scripts/sanitize.sh, or PELTO_FUZZ_BUILD_DIR). PELTO_FUZZ_PARALLEL runs
# that many targets at once (default 1). New inputs collect in <build>/fuzz-work/<target>/corpus, a
# crashing, hanging or leaking input in <build>/fuzz-work/<target>/findings; the seeds in
# tests/fuzz/corpus are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build_dir=${PELTO_FUZZ_BUILD_DIR:-build-asan}
parallel=${PELTO_FUZZ_PARALLEL:-1}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(dispatch records localframe mqttarrival unzip settings board h5bridge strokereader senderreader journal)
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

run_target() {
    local target=$1
    local program="$build_dir/tests/fuzz/$target/fuzz_$target"
    local work="$build_dir/fuzz-work/$target"
    if [ ! -x "$program" ]; then
        echo "fuzz: $program is missing; build with scripts/sanitize.sh" >&2
        return 1
    fi
    mkdir -p "$work/corpus" "$work/findings"
    # -timeout: one input taking longer is a hang; -rss_limit_mb: unbounded memory is a finding.
    if (cd "$(dirname "$program")" && "$PWD/$(basename "$program")" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$OLDPWD/$work/findings/" \
        "$OLDPWD/$work/corpus" "$OLDPWD/tests/fuzz/corpus/$target") >"$work/last-run.log" 2>&1; then
        echo "fuzz $target: $(grep -m1 'stat::number_of_executed_units' "$work/last-run.log" | awk '{print $2}') runs, no finding"
    else
        echo "fuzz $target: FINDING, see $work/last-run.log and $work/findings/" >&2
        tail -n 40 "$work/last-run.log" >&2
        return 1
    fi
}
export -f run_target
export build_dir seconds

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_target "$@"' _ {}
