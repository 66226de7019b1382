# Lets local runs on one machine find each other: the first run serves (its broker and API server),
# a later run of either role joins those servers instead of starting its own, so two clients side by
# side are in one class, and no run stops servers it did not start.
# Sourced by scripts/run.sh (and its test); bash only.
#
# The record lives in a folder of the user's own: "servers" holds the serving run's process id and,
# once its servers are up, their addresses; "joined/<pid>" marks a run that uses them. A record whose
# run is gone counts as absent.

runreg_dir=${PELTO_RUN_REGISTRY:-${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/pelto-runs-$(id -u)}

# Whether process PID is a run of this script family (a shell running run.sh).
runreg_is_run() {
    local pid=$1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'run\.sh'
}

# runreg_value KEY: the value of KEY in the record, empty when absent.
runreg_value() {
    [ -f "$runreg_dir/servers" ] || return 0
    sed -n "s/^$1=//p" "$runreg_dir/servers" | head -n 1
}

# runreg_claim ROLE BUILD_DIR: prints "serve" when this run ($$ of the caller, passed as RUN_PID) is
# to serve, "join" when a live run serves already. The look and the claim are one step under a lock.
runreg_claim() {
    local role=$1 build=$2 run_pid=${RUN_PID:-$$} lock answer
    mkdir -p "$runreg_dir/joined"
    chmod 700 "$runreg_dir"
    exec {lock}>"$runreg_dir/lock"
    flock "$lock"
    if runreg_is_run "$(runreg_value pid)" && [ "$(runreg_value pid)" != "$run_pid" ]; then
        answer=join
        : >"$runreg_dir/joined/$run_pid"
    else
        printf 'pid=%s\nrole=%s\nbuild_dir=%s\nready=0\n' "$run_pid" "$role" "$build" >"$runreg_dir/servers.new"
        mv "$runreg_dir/servers.new" "$runreg_dir/servers"
        answer=serve
    fi
    exec {lock}>&-
    echo "$answer"
}

# runreg_publish KEY=VALUE...: the serving run adds its servers' addresses and marks them ready.
runreg_publish() {
    local run_pid=${RUN_PID:-$$} pair
    [ "$(runreg_value pid)" = "$run_pid" ] || return 0
    {
        grep -v '^ready=' "$runreg_dir/servers"
        for pair in "$@"; do
            echo "$pair"
        done
        echo "ready=1"
    } >"$runreg_dir/servers.new"
    mv "$runreg_dir/servers.new" "$runreg_dir/servers"
}

# runreg_wait_ready SECONDS: waits while the serving run starts its servers; fails when it is gone
# or not ready in time.
runreg_wait_ready() {
    local tenths=$(($1 * 10)) i
    for ((i = 0; i < tenths; i++)); do
        runreg_is_run "$(runreg_value pid)" || return 1
        [ "$(runreg_value ready)" = 1 ] && return 0
        sleep 0.1
    done
    return 1
}

# The runs that joined and still run, one pid a line; marks of runs that are gone are removed.
runreg_live_joiners() {
    local mark pid
    for mark in "$runreg_dir"/joined/*; do
        [ -e "$mark" ] || continue
        pid=${mark##*/}
        if runreg_is_run "$pid"; then
            echo "$pid"
        else
            rm -f "$mark"
        fi
    done
}

# runreg_release: a joining run takes its mark away; the serving run waits for the runs that joined
# it (their clients use its servers), then takes the record away. Never touches another run's record.
runreg_release() {
    local run_pid=${RUN_PID:-$$} said=""
    rm -f "$runreg_dir/joined/$run_pid"
    [ "$(runreg_value pid)" = "$run_pid" ] || return 0
    while [ -n "$(runreg_live_joiners)" ]; do
        if [ -z "$said" ]; then
            echo "the servers stay up for the run(s) that joined them: $(runreg_live_joiners | tr '\n' ' ')" >&2
            said=1
        fi
        sleep 1
    done
    rm -f "$runreg_dir/servers"
}
