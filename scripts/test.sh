#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase.sh
phase "install packages" scripts/install-deps.sh
build_dir=${PELTO_BUILD_DIR:-build}
# The suite runs on the shipped configuration unless told otherwise. Each of the ~190 test programs
# links the client library: with full debug information they take 30 GB, with line tables (-g1) a
# fraction of that, and every crash still names its source line.
# The client library is compiled a batch of sources at a time and the tests' own code without optimisation:
# the build takes a fraction of its time, and the code under test is compiled as shipped.
PELTO_BUILD_DIR=$build_dir phase build scripts/build.sh -DPELTO_WERROR=ON -DPELTO_ROLE=${PELTO_ROLE:-student} -DPELTO_ENV=${PELTO_ENV:-master} \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${PELTO_TEST_CXX_FLAGS:--O2 -g1 -DNDEBUG}" \
    -DPELTO_UNITY_BUILD=${PELTO_UNITY_BUILD:-ON} "-DPELTO_TEST_CODE_FLAGS=${PELTO_TEST_CODE_FLAGS--O0}"
jobs=$(nproc)

# Each source of the client library compiled on its own (scripts/check-sources-alone.sh): the batches and the
# precompiled headers of the build above would hide a missing include. It runs beside the tests, which mostly
# wait on sockets and timers, at a lower priority, and its output follows theirs. PELTO_SOURCES_ALONE=later
# leaves it to the caller (CI runs it beside the sanitizer tests, reading this build folder).
# PELTO_BESIDE_TESTS names a command that runs beside the tests too, below them in priority (CI's sanitizer
# build); its output follows theirs and its failure fails the run.
alone_log=$build_dir/sources-alone.log
beside_log=$build_dir/beside-tests.log
alone_pid=""
beside_pid=""
stop_beside() {
    [ -z "$alone_pid" ] || kill "$alone_pid" 2>/dev/null || true
    [ -z "$beside_pid" ] || kill -- -"$beside_pid" 2>/dev/null || true
}
trap stop_beside EXIT
beside_start=$SECONDS
if [ "${PELTO_SOURCES_ALONE:-}" != later ]; then
    nice -n 10 scripts/check-sources-alone.sh "$build_dir" >"$alone_log" 2>&1 &
    alone_pid=$!
fi
if [ -n "${PELTO_BESIDE_TESTS:-}" ]; then
    # A session of its own, so that a failed run ends it whole. (A command line with its arguments: split.)
    # shellcheck disable=SC2086
    setsid nice -n 10 ${PELTO_BESIDE_TESTS} >"$beside_log" 2>&1 &
    beside_pid=$!
fi

# Most tests run on the offscreen platform; the few that need a real display carry the label xvfb and
# each starts an X server of its own (tests/support/own-display.sh).
phase "tests (offscreen)" run_ctest "$build_dir" "$jobs" -LE xvfb
# Listed first: under pipefail a grep -q that stops reading early could fail the listing.
xvfb_tests=$(ctest --test-dir "$build_dir" -N -L xvfb)
if grep -q 'Test *#' <<<"$xvfb_tests"; then
    phase "tests (xvfb)" run_ctest "$build_dir" "$jobs" -L xvfb
fi
status=0
if [ -n "$beside_pid" ]; then
    beside_status=0
    wait "$beside_pid" || beside_status=$?
    beside_pid=""
    cat "$beside_log"
    echo "[phase] beside the tests ($PELTO_BESIDE_TESTS), until it ended: $((SECONDS - beside_start)) s"
    if [ "$beside_status" != 0 ]; then
        echo "what ran beside the tests failed (above)" >&2
        status=$beside_status
    fi
fi
if [ -n "$alone_pid" ]; then
    alone_status=0
    wait "$alone_pid" || alone_status=$?
    alone_pid=""
    grep -v "^\[[0-9]*/[0-9]*\] alone " "$alone_log" || true
    echo "[phase] sources alone (beside the tests, until both ended): $((SECONDS - beside_start)) s"
    if [ "$alone_status" != 0 ]; then
        echo "a source of the client library does not compile on its own (above)" >&2
        status=$alone_status
    fi
fi
trap - EXIT
exit "$status"
