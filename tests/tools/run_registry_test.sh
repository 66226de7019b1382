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
for _ in $(seq 1 300); do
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

# Told to stop waiting (a second Ctrl-C), the serving run's end takes the record away at once and says
# that the runs that joined lose the servers.
RUN_PID=$fake runreg_release
fake_run
host=$fake
[ "$(claim "$host" student /b/student)" = serve ] || fail "no serving run, yet no serve"
fake_run
guest=$fake
[ "$(claim "$guest" teacher /b/teacher)" = join ] || fail "the run beside it does not join"
(runreg_stop_waiting=1 RUN_PID=$host runreg_release 2>"$work/stop.err"; touch "$work/stopped") &
stopper=$!
fake_pids+=("$stopper")
for _ in $(seq 1 300); do
    [ -e "$work/stopped" ] && break
    sleep 0.1
done
[ -e "$work/stopped" ] || fail "a stopped wait went on"
grep -q "stop now" "$work/stop.err" && grep -q "$guest" "$work/stop.err" || fail "a stopped wait did not say so"
[ ! -e "$PELTO_RUN_REGISTRY/servers" ] || fail "the record stayed after a stopped wait"

# The folder must be this user's own, and no one else's to enter: a planted link (to a folder or to a
# file), another user's folder, one that others may enter and a file are refused with a line naming
# it, and nothing in or behind them is written. One made afresh is owner only whatever the umask.
mkdir -m 700 "$work/victim"
echo keep >"$work/victim/lock"
echo keep >"$work/victim-file"
ln -s "$work/victim" "$work/link-to-folder"
ln -s "$work/victim-file" "$work/link-to-file"
if [ "$(id -u)" -eq 0 ]; then
    mkdir -m 700 "$work/others"
    chown 65534:65534 "$work/others"
    others=$work/others
else
    others=/ # root's
fi
mkdir -m 755 "$work/readable"
mkdir -m 770 "$work/group"
mkdir -m 777 "$work/open"
: >"$work/a-file"
fake_run
claimer=$fake
while read -r name folder words; do
    status=0
    (runreg_dir=$folder RUN_PID=$claimer runreg_claim student /b/student) >"$work/claim.out" 2>"$work/claim.err" \
        || status=$?
    [ "$status" -ne 0 ] || fail "$name: claimed"
    [ ! -s "$work/claim.out" ] || fail "$name: answered $(cat "$work/claim.out")"
    grep -q -- "$folder $words" "$work/claim.err" || fail "$name: said $(cat "$work/claim.err")"
    [ ! -e "$folder/servers" ] && [ ! -e "$folder/joined" ] || fail "$name: written in"
done <<CASES
planted_link_to_a_folder $work/link-to-folder is a symbolic link
planted_link_to_a_file $work/link-to-file is a symbolic link
another_users_folder $others belongs to user
readable_by_others $work/readable has mode 755
open_to_the_group $work/group has mode 770
open_to_all $work/open has mode 777
a_file $work/a-file is not a folder
CASES
[ "$(cat "$work/victim/lock")" = keep ] && [ "$(cat "$work/victim-file")" = keep ] || fail "a file behind a link was written"
[ "$(stat -c %a "$work/victim")" = 700 ] || fail "a folder behind a link was changed"
(
    umask 000
    runreg_dir=$work/fresh
    [ "$(RUN_PID=$claimer runreg_claim student /b/student)" = serve ] || fail "a fresh folder was refused"
) || exit 1
[ "$(stat -c '%a %u' "$work/fresh")" = "700 $(id -u)" ] || fail "a fresh folder is $(stat -c '%a %u' "$work/fresh")"
echo "1 passed, 0 failed"
