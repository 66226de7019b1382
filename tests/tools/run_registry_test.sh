#!/usr/bin/env bash
# How local runs find each other (scripts/run-registry.sh): the first serves, a later one of either
# role joins it, a run that is gone counts for nothing, and the serving run keeps its servers while a
# run that joined them still runs. Fake runs are shell scripts named run.sh that only wait.
#   run_registry_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/run-registry-test-XXXXXX")
export PELTO_RUN_REGISTRY=$work/registry
. "$source_dir/scripts/run-registry.sh"

fake_pids=()
cleanup() {
    local pid
    for pid in "${fake_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
mkdir -p "$work/fake"
cat >"$work/fake/run.sh" <<'FAKE'
#!/usr/bin/env bash
# Waits, and takes its sleep along when it is ended.
sleep 600 &
trap 'kill $!; exit 0' TERM
wait
FAKE
chmod +x "$work/fake/run.sh"
# fake_run: starts a process that looks like a run (bash running run.sh); its pid in $fake.
fake_run() {
    bash "$work/fake/run.sh" &
    fake=$!
    fake_pids+=("$fake")
}
claim() { RUN_PID=$1 runreg_claim "$2" "$3"; }

# The first run serves; its servers are not ready until it says so.
fake_run
student=$fake
[ "$(claim "$student" student /b/student)" = serve ] || fail "the first run does not serve"
# A run of the other role joins it, and waits for its servers.
fake_run
teacher=$fake
[ "$(claim "$teacher" teacher /b/teacher)" = join ] || fail "the teacher's run beside it does not join"
runreg_wait_ready 1 && fail "servers ready before the serving run said so"
RUN_PID=$teacher runreg_publish "mqtt=ssl://127.0.0.1:1" # not the serving run: no effect
[ -z "$(runreg_value mqtt)" ] || fail "a joining run wrote the servers' addresses"
RUN_PID=$student runreg_publish "joinable=1" "mqtt=ssl://127.0.0.1:41000" "api_server=https://127.0.0.1:42000"
runreg_wait_ready 1 || fail "ready servers not seen"
[ "$(runreg_value mqtt)" = ssl://127.0.0.1:41000 ] || fail "broker address: $(runreg_value mqtt)"
[ "$(runreg_value api_server)" = https://127.0.0.1:42000 ] || fail "API server address"
[ "$(runreg_value role)" = student ] && [ "$(runreg_value build_dir)" = /b/student ] || fail "serving run's role"
# A second student run joins as well.
fake_run
second=$fake
[ "$(claim "$second" student /b/student)" = join ] || fail "a second student run does not join"

# A joining run's end leaves the record alone.
RUN_PID=$teacher runreg_release
[ "$(runreg_value pid)" = "$student" ] || fail "a joining run's end took the record"
[ ! -e "$PELTO_RUN_REGISTRY/joined/$teacher" ] || fail "the joining run's mark stayed"

# The serving run's end waits while a run that joined it still runs.
(RUN_PID=$student runreg_release 2>"$work/release.err"; touch "$work/released") &
releaser=$!
for _ in $(seq 1 30); do
    grep -q "stay up" "$work/release.err" 2>/dev/null && break
    sleep 0.1
done
grep -q "$second" "$work/release.err" || fail "the serving run did not say whom it waits for"
[ ! -e "$work/released" ] || fail "the servers went while a joined run still ran"
kill "$second"
wait "$releaser"
[ -e "$work/released" ] || fail "the serving run's end did not finish"
[ ! -e "$PELTO_RUN_REGISTRY/servers" ] || fail "the record stayed after the serving run's end"

# A record whose run is gone, or whose process is no run, counts for nothing.
fake_run
gone=$fake
[ "$(claim "$gone" teacher /b/teacher)" = serve ] || fail "no serving run, yet no serve"
kill "$gone"
wait "$gone" 2>/dev/null || true
fake_run
[ "$(claim "$fake" student /b/student)" = serve ] || fail "a gone run's record was joined"
sleep 60 &
not_a_run=$!
fake_pids+=("$not_a_run")
sed -i "s/^pid=.*/pid=$not_a_run/" "$PELTO_RUN_REGISTRY/servers"
fake_run
[ "$(claim "$fake" student /b/student)" = serve ] || fail "a process that is no run was joined"
echo "1 passed, 0 failed"
