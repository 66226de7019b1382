# Sourced by the build and test scripts: `phase NAME command...` runs the command and prints how
# long it took, so a slow CI run shows where its time went.
phase() {
    local name=$1
    shift
    local start=$SECONDS
    "$@"
    echo "[phase] $name: $((SECONDS - start)) s"
}

# `run_ctest BUILD_DIR JOBS ctest-arguments...`: the tests, and when one fails, its failed checks' own lines
# printed last, where a short excerpt of the run's output still shows them.
run_ctest() {
    local dir=$1 jobs=$2 status=0
    shift 2
    ctest --test-dir "$dir" --no-tests=error --output-on-failure -j"$jobs" "$@" || status=$?
    if [ "$status" != 0 ]; then
        echo "---- the failed checks ($dir/Testing/Temporary/LastTest.log) ----"
        grep -E -A3 '^FAIL!|runtime error:|^SUMMARY: [A-Za-z]*Sanitizer' "$dir/Testing/Temporary/LastTest.log" \
            2>/dev/null | grep -E '^(FAIL!|   (Loc|Actual|Expected))|runtime error:|^SUMMARY: ' | head -40 || true
    fi
    return "$status"
}
