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
# wait on sockets and timers, at a lower priority, and its output follows theirs.
alone_log=$build_dir/sources-alone.log
nice -n 10 scripts/check-sources-alone.sh "$build_dir" >"$alone_log" 2>&1 &
alone_pid=$!
alone_start=$SECONDS
trap 'kill "$alone_pid" 2>/dev/null || true' EXIT

# Most tests run on the offscreen platform; the few that need a real display carry the label xvfb and
# each starts an X server of its own (tests/support/own-display.sh).
phase "tests (offscreen)" ctest --test-dir "$build_dir" --no-tests=error --output-on-failure -j"$jobs" -LE xvfb
# Listed first: under pipefail a grep -q that stops reading early could fail the listing.
xvfb_tests=$(ctest --test-dir "$build_dir" -N -L xvfb)
if grep -q 'Test *#' <<<"$xvfb_tests"; then
    phase "tests (xvfb)" ctest --test-dir "$build_dir" --no-tests=error --output-on-failure -j"$jobs" -L xvfb
fi
alone_status=0
wait "$alone_pid" || alone_status=$?
trap - EXIT
grep -v "^\[[0-9]*/[0-9]*\] alone " "$alone_log" || true
echo "[phase] sources alone (beside the tests, until both ended): $((SECONDS - alone_start)) s"
if [ "$alone_status" != 0 ]; then
    echo "a source of the client library does not compile on its own (above)" >&2
    exit "$alone_status"
fi
