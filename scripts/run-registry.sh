# Lets local runs on one machine find each other: the first run serves (its broker and API server),
# a later run of either role joins those servers instead of starting its own, so two clients side by
# side are in one class, and no run stops servers it did not start.
# Sourced by scripts/run.sh (and its test); bash only.
#
# The record lives in a folder of the user's own: "servers" holds the serving run's process id and,
# once its servers are up, their addresses; "joined/<pid>" marks a run that uses them. A record whose
# run is gone counts as absent. Without XDG_RUNTIME_DIR the folder is under the shared temporary
# folder at a name anyone can guess, so it is used only when it is a real folder of this user that no
# one else may enter: a record planted there could hand a run another user's servers, and a link
# could make a run write over a file.

runreg_dir=${PELTO_RUN_REGISTRY:-${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/pelto-runs-$EUID}

# The waits below start no process of their own, so a Ctrl-C in the terminal finds none to kill: a pause is a
# read that times out on a pipe this shell holds both ends of (opened at the first pause). A signal handler of
# the caller that sets runreg_stop_waiting ends a wait at its next look.
runreg_pause_fd=""
runreg_pause() {
    [ -n "$runreg_pause_fd" ] || exec {runreg_pause_fd}<> <(:)
    read -r -t "$1" -u "$runreg_pause_fd" _ || true
}

# runreg_lock FD: takes the registry's lock on FD; a Ctrl-C that ends flock while it waits only makes it
# try again.
runreg_lock() {
    local tries
    for ((tries = 0; tries < 20; tries++)); do
        flock "$1" && return 0
    done
    flock "$1"
}

# runreg_open: makes the folder, owner only, or checks the one there; says why on stderr and fails
# when it is not this user's own.
runreg_open() {
    local info kind owner mode why=""
    [ -e "$runreg_dir" ] || [ -L "$runreg_dir" ] || mkdir -m 700 "$runreg_dir" 2>/dev/null || true
    # stat looks at a link itself, not at what it points to.
    info=$(stat -c '%F:%u:%a' "$runreg_dir" 2>/dev/null) || info=""
    kind=${info%%:*}
    owner=${info#*:}
    owner=${owner%%:*}
    mode=${info##*:}
    if [ -z "$info" ]; then
        why="cannot be made"
    elif [ "$kind" = "symbolic link" ]; then
        why="is a symbolic link"
    elif [ "$kind" != directory ]; then
        why="is not a folder"
    elif [ "$owner" != "$EUID" ]; then
        why="belongs to user $owner, not to this user ($EUID)"
    elif (((8#$mode & 8#077) != 0 || (8#$mode & 8#700) != 8#700)); then
        why="has mode $mode, not 700 (this user's only)"
    fi
    if [ -n "$why" ]; then
        echo "the local runs' registry $runreg_dir $why: this run does not use it and starts nothing;" \
            "remove it, or set XDG_RUNTIME_DIR to a folder of your own" >&2
        return 1
    fi
    [ -d "$runreg_dir/joined" ] || mkdir "$runreg_dir/joined"
}

# Whether process PID is a run of this script family (a shell running run.sh).
runreg_is_run() {
    local pid=$1 words=()
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
    mapfile -d '' words 2>/dev/null <"/proc/$pid/cmdline" || return 1
    [[ " ${words[*]} " == *run.sh* ]]
}

# runreg_get KEY: sets runreg_got to the value of KEY in the record, empty when absent. (In the shell itself:
# a command substitution is a process of its own, which a Ctrl-C could end halfway.)
runreg_get() {
    local line
    runreg_got=""
    [ -f "$runreg_dir/servers" ] || return 0
    while IFS= read -r line; do
        if [ "${line%%=*}" = "$1" ] && [ "$line" != "$1" ]; then
            runreg_got=${line#*=}
            return 0
        fi
    done <"$runreg_dir/servers"
}

# runreg_value KEY: the value of KEY in the record, empty when absent.
runreg_value() {
    runreg_get "$1"
    [ -z "$runreg_got" ] || printf '%s\n' "$runreg_got"
}

# runreg_claim ROLE BUILD_DIR: prints "serve" when this run ($$ of the caller, passed as RUN_PID) is
# to serve, "join" when a live run serves already. The look and the claim are one step under a lock.
runreg_claim() {
    local role=$1 build=$2 run_pid=${RUN_PID:-$$} lock answer
    runreg_open || return 1
    exec {lock}>"$runreg_dir/lock"
    runreg_lock "$lock"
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
    local run_pid=${RUN_PID:-$$} pair line
    [ "$(runreg_value pid)" = "$run_pid" ] || return 0
    {
        while IFS= read -r line; do
            [ "${line#ready=}" != "$line" ] || printf '%s\n' "$line"
        done <"$runreg_dir/servers"
        for pair in "$@"; do
            echo "$pair"
        done
        echo "ready=1"
    } >"$runreg_dir/servers.new"
    mv "$runreg_dir/servers.new" "$runreg_dir/servers"
}

# runreg_wait_ready SECONDS: waits while the serving run starts its servers; fails when it is gone,
# not ready in time, or the caller stopped waiting.
runreg_wait_ready() {
    local tenths=$(($1 * 10)) i
    for ((i = 0; i < tenths; i++)); do
        [ -z "${runreg_stop_waiting:-}" ] || return 1
        runreg_get pid
        runreg_is_run "$runreg_got" || return 1
        runreg_get ready
        [ "$runreg_got" = 1 ] && return 0
        runreg_pause 0.1
    done
    return 1
}

# Sets runreg_joiners to the runs that joined and still run, their pids separated by spaces; marks of runs
# that are gone are removed.
runreg_live_joiners() {
    local mark pid
    runreg_joiners=""
    for mark in "$runreg_dir"/joined/*; do
        [ -e "$mark" ] || continue
        pid=${mark##*/}
        if runreg_is_run "$pid"; then
            runreg_joiners+="${runreg_joiners:+ }$pid"
        else
            rm -f "$mark"
        fi
    done
}

# runreg_release: a joining run takes its mark away; the serving run waits for the runs that joined
# it (their clients use its servers), then takes the record away, so its servers may go: the look
# for joined runs and the record's end are one step under the lock, and no run joins between them.
# runreg_stop_waiting set (by a signal handler of the caller) ends the wait at its next look, within a tenth
# of a second. Never touches
# another run's record.
runreg_release() {
    local run_pid=${RUN_PID:-$$} said="" lock tenths
    rm -f "$runreg_dir/joined/$run_pid"
    runreg_get pid
    [ "$runreg_got" = "$run_pid" ] || return 0
    while :; do
        exec {lock}>"$runreg_dir/lock"
        runreg_lock "$lock"
        runreg_live_joiners
        if [ -z "$runreg_joiners" ] || [ -n "${runreg_stop_waiting:-}" ]; then
            rm -f "$runreg_dir/servers"
            exec {lock}>&-
            [ -z "$runreg_joiners" ] || echo "the servers stop now; the run(s) that joined them lose them: $runreg_joiners" >&2
            return 0
        fi
        exec {lock}>&-
        if [ -z "$said" ]; then
            echo "the servers stay up for the run(s) that joined them: $runreg_joiners" \
                "(they stop when those end; Ctrl-C stops them now)" >&2
            said=1
        fi
        # Looked at again every second, or at once when a signal asked the caller to stop waiting.
        for ((tenths = 0; tenths < 10; tenths++)); do
            [ -z "${runreg_stop_waiting:-}" ] || break
            runreg_pause 0.1
        done
    done
}
