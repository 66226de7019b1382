#!/usr/bin/env bash
# The sanitizer pass: the whole suite built with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of its own, run headless, then every fuzz target for a short bounded time on its
# corpus. Extra arguments go to CMake. PELTO_FUZZ_SECONDS sets the time per fuzz target (default 5),
# PELTO_JOBS the parallel build and test jobs (default: all cores).
# --build-only stops after the build, --tests-only runs the tests and fuzzing of a folder built before (CI
# builds it beside the first pass's tests).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
steps=all
case ${1:-} in
--build-only) steps=build && shift ;;
--tests-only) steps=tests && shift ;;
esac
phase "install packages" scripts/install-deps.sh
build_dir=${PELTO_SANITIZE_BUILD_DIR:-build-asan}
jobs=${PELTO_JOBS:-$(nproc)}

# -O1 with line tables: a third quicker to build than the release flags, and every report still
# names its source line. As in the first pass, the client library is compiled a batch of sources at a
# time and the tests' own code without optimisation. The client library is one shared library here: the
# instrumented tests would otherwise hold a copy of it each, some 25 GB beside the first pass's build.
if [ $steps != tests ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DPELTO_FUZZ=ON \
        -DPELTO_UNITY_BUILD=${PELTO_UNITY_BUILD:-ON} "-DPELTO_TEST_CODE_FLAGS=${PELTO_TEST_CODE_FLAGS--O0}" \
        -DPELTO_ROLE=${PELTO_ROLE:-student} -DPELTO_ENV=${PELTO_ENV:-master} -DPELTO_SHARED_CLIENT=ON "$@"
    phase "sanitizer build" cmake --build "$build_dir" -j"$jobs"
fi
[ $steps != build ] || exit 0

# Any report fails the test that caused it. The live-media end-to-end test (label e2e) runs GStreamer
# and the media server in child processes whose libraries keep their own pools; it runs in the
# ordinary suite only.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
# A program that opens a sound device has ALSA load the sound server's hook module and unload it again;
# the thread-local block it leaves behind makes the leak checker's scan at exit crash now and then. Kept
# loaded for the whole run, it is never unloaded.
for hook in /usr/lib/*/alsa-lib/libasound_module_conf_pulse.so; do
    if [ -f "$hook" ]; then
        export LD_PRELOAD="$hook${LD_PRELOAD:+:$LD_PRELOAD}"
        break
    fi
done

phase "sanitizer tests (offscreen)" run_ctest "$build_dir" "$jobs" -LE "xvfb|e2e"
# Listed first: under pipefail a grep -q that stops reading early could fail the listing.
xvfb_tests=$(ctest --test-dir "$build_dir" -N -L xvfb)
if grep -q 'Test *#' <<<"$xvfb_tests"; then
    # On a real display: the X11 keymap reading of libxkbcommon passes strndup a bound longer than its
    # buffer (valid: it stops at the terminating zero), which strict string checks report; and the display
    # and web engine libraries (D-Bus, fontconfig, udev, Chromium, GL drivers unloaded before exit) keep
    # blocks that no report can name. Memory errors are still caught; leaks are checked by the rest.
    xvfb_asan=${ASAN_OPTIONS//:strict_string_checks=1/}
    ASAN_OPTIONS=${xvfb_asan//detect_leaks=1/detect_leaks=0} phase "sanitizer tests (xvfb)" run_ctest "$build_dir" "$jobs" -L xvfb -LE e2e
fi
# The targets run side by side, each for its own time.
PELTO_FUZZ_PARALLEL=${PELTO_FUZZ_PARALLEL:-$jobs} PELTO_FUZZ_BUILD_DIR=$build_dir phase fuzzing scripts/fuzz.sh "${PELTO_FUZZ_SECONDS:-5}"
