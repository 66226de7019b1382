#!/usr/bin/env bash
# How scripts/run.sh follows the programs it serves, with fake programs beside a stream of short-lived
# processes: a launcher that starts its program in a session of its own and ends, the program
# restarting itself through the launcher twice, a helper daemon that outlives it, and a program of the
# install root started from elsewhere. The run must last exactly as long as they do.
#   follow_programs_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
. "$source_dir/scripts/follow-programs.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/follow-test-XXXXXX")
started_pids=()
cleanup() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    [ -f "$work/helper.pid" ] && kill "$(cat "$work/helper.pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# wait_for DESCRIPTION COMMAND...: until COMMAND succeeds, for a minute at most.
wait_for() {
    local what=$1 i
    shift
    for ((i = 0; i < 1200; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    fail "gave up waiting for: $what"
}
ticks() {
    local n=0
    [ -f "$work/ticks" ] && n=$(wc -l <"$work/ticks")
    echo "$n"
}
at_least() { [ "$(ticks)" -ge "$1" ]; }
# The follower must stay through a few of its own looks: a wrong end would come within them.
stays_for_three_looks() {
    local from
    from=$(ticks)
    wait_for "three more looks" at_least $((from + 3))
    [ ! -f "$work/follow-done" ] || fail "the run ended while $1 still ran"
}

root=$work/root
mkdir -p "$root/1.0"
# Real executables under the root's names, so that /proc shows them as the root's helper and program.
cp "$(command -v sleep)" "$root/1.0/Wardeno"
cp "$(command -v sleep)" "$root/1.0/pelto"

# Fake launcher and program: shell scripts, so that no look at the process table finds them by name.
cat >"$work/launcher" <<EOF
#!/usr/bin/env bash
# Starts the program in a session of its own, as a detached start does, and ends at once.
setsid bash "$work/program" "\$1" </dev/null >/dev/null 2>&1 &
exit 0
EOF
cat >"$work/program" <<EOF
#!/usr/bin/env bash
n=\$1
if [ "\$n" = 1 ]; then
    # The helper daemon: started detached, lives on after the program.
    setsid "$root/1.0/Wardeno" 1000 </dev/null >/dev/null 2>&1 &
    echo \$! >"$work/helper.pid"
fi
touch "$work/started-\$n"
read -r _ <"$work/gate-\$n"
if [ "\$n" -lt 3 ]; then
    # A restart through the launcher: the new launcher is started before this program ends.
    setsid bash "$work/launcher" \$((n + 1)) </dev/null >/dev/null 2>&1 &
    exit 0
fi
touch "$work/ended"
EOF
chmod +x "$work/launcher" "$work/program"
mkfifo "$work/gate-1" "$work/gate-2" "$work/gate-3"

# Other jobs fork and end many processes meanwhile.
for _ in 1 2; do
    (while :; do /bin/true; done) &
    started_pids+=($!)
done

tick() { echo >>"$work/ticks"; }

# --- A launcher that leaves its program running, restarts and a helper that outlives it ---------------
(
    follow_start "$root" "$work" "$work/launcher" 1
    follow_wait 0.1 tick
    if [ -f "$work/ended" ]; then echo ok; else echo early; fi >"$work/follow-done"
) &
follower=$!
started_pids+=("$follower")
for n in 1 2 3; do
    wait_for "program $n to start" test -f "$work/started-$n"
    stays_for_three_looks "program $n"
    echo >"$work/gate-$n"
done
wait_for "the run to end once the last program ended" test -s "$work/follow-done"
[ "$(cat "$work/follow-done")" = ok ] || fail "the run ended before its last program"
wait "$follower" || fail "the follower failed"
[ -f "$work/helper.pid" ] && kill -0 "$(cat "$work/helper.pid")" 2>/dev/null \
    || fail "the helper should still run: the run ended without waiting for it"
kill "$(cat "$work/helper.pid")"
echo "PASS: launcher that ends, two restarts through it and a lingering helper"

# --- A program of the root started from elsewhere ---------------------------------------------------
rm -f "$work/follow-done" "$work/ticks"
"$root/1.0/pelto" 1000 &
outside=$!
started_pids+=("$outside")
(
    follow_start "$root" "$work" /bin/true
    follow_wait 0.1 tick
    echo done >"$work/follow-done"
) &
follower=$!
started_pids+=("$follower")
stays_for_three_looks "a program of the root started from elsewhere"
kill "$outside"
wait "$outside" 2>/dev/null || true
wait_for "the run to end after the outside program" test -s "$work/follow-done"
wait "$follower" || fail "the follower failed"
echo "PASS: a program of the root started from elsewhere"

# --- Nothing left: the run ends by itself -------------------------------------------------------------
rm -f "$work/follow-done"
(
    follow_start "$root" "$work" /bin/true
    follow_wait 0.1
    echo done >"$work/follow-done"
) &
follower=$!
started_pids+=("$follower")
wait_for "the run to end when its launcher started nothing" test -s "$work/follow-done"
wait "$follower" || fail "the follower failed"
echo "PASS: a launcher that started nothing"
