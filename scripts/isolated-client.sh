# A client beside another one on this machine: scripts/run.sh starts the second class member and the
# client of a run that joined another run's servers this way. Sourced; bash only.

# The first process of a PID namespace (its init) gets no signal it has no handler for, from inside the
# namespace or from outside, not even its own raise(): a client standing there could not be ended by a
# plain TERM once its handler was gone, nor end itself with one, and only a KILL stopped it, which
# unshare reports as "sigprocmask unblock failed". So this shell stands first: in a session of its own
# (a Ctrl-C in the terminal reaches the run, which asks the client once, not the client and the run
# both), it passes a TERM, INT or HUP on to the client as a TERM, reaps what is left to it (a helper the
# client started detached), and ends with the client's status.
# Its traps only note the signal; its loop passes it on at the next look, a fifth of a second at most later.
read -r -d '' isolated_init <<'INIT' || true
asked=""
trap 'asked=1' TERM INT HUP
exec {tick}<> <(:)
"$@" {tick}>&- &
client=$!
while kill -0 "$client" 2>/dev/null; do
    if [ -n "$asked" ]; then
        asked=""
        kill -TERM "$client" 2>/dev/null
    fi
    read -r -t 0.2 -u "$tick" _
done
wait "$client"
INIT

# stop_isolated PID: ends a client started by start_isolated.
stop_isolated() {
    local pid=$1 init client tenths _
    [ -n "$pid" ] || return 0
    # unshare keeps TERM blocked while it waits for its child, the shell above: that shell is asked and
    # asks the client. A client still there after a while is made to end; the shell never is, as
    # unshare would report its KILL as a failure of its own.
    # Read in this shell, and the waits are reads too: a Ctrl-C meanwhile finds no process of this end to kill.
    init=""
    read -r init _ 2>/dev/null <"/proc/$pid/task/$pid/children" || true
    if [ -n "$init" ]; then
        kill "$init" 2>/dev/null || true
        for ((tenths = 0; tenths < 100; tenths++)); do
            kill -0 "$pid" 2>/dev/null || break
            read -r -t 0.1 _ 2>/dev/null <> <(:) || true
        done
        if kill -0 "$pid" 2>/dev/null; then
            client=""
            read -r client _ 2>/dev/null <"/proc/$init/task/$init/children" || true
            if [ -n "$client" ]; then
                kill -KILL "$client" 2>/dev/null || true
            fi
        fi
    fi
    # Until it has ended, also when a signal interrupts the wait.
    while kill -0 "$pid" 2>/dev/null; do
        wait "$pid" 2>/dev/null || true
    done
    wait "$pid" 2>/dev/null || true
}
# start_isolated BIN_DIR ROOT [GEOMETRY]: starts BIN_DIR/pelto beside another client of this machine,
# with data, cache, config and runtime folders of its own under ROOT and in a PID namespace of its own
# (a user namespace too where not root), where the other client's process is not to be seen. ROOT
# lasts from run to run, so its settings stay as a user's do; only the runtime folder, sockets of a run
# that is over, starts empty. A run beside one that still uses ROOT gets a temporary one. Sets
# isolated_pid, isolated_root and isolated_root_is_temporary.
start_isolated() {
    local bin=$1 geometry=${3:-} lock wayland pid_ns
    isolated_root=$2
    isolated_root_is_temporary=""
    mkdir -p "$isolated_root"
    chmod 700 "$isolated_root"
    # Held until this script ends; the client inherits it too.
    exec {lock}>"$isolated_root/in-use.lock"
    if flock -n "$lock"; then
        rm -rf "$isolated_root/runtime"
    else
        exec {lock}>&-
        echo "$isolated_root is in use by another run; this client starts afresh" >&2
        isolated_root=$(mktemp -d "${TMPDIR:-/tmp}/pelto-client-XXXXXX")
        isolated_root_is_temporary=1
    fi
    mkdir -p "$isolated_root"/{config,data,cache,runtime}
    chmod 700 "$isolated_root/runtime"
    pid_ns=(unshare --pid --fork --mount-proc --kill-child)
    if [ "$EUID" -ne 0 ]; then
        pid_ns=(unshare --user --map-root-user --pid --fork --mount-proc --kill-child)
    fi
    # The display is reached as before (the same HOME and XAUTHORITY); inside a user namespace the
    # client is its root, for which the web engine's renderer needs its sandbox off.
    # A Wayland display is found in the runtime folder, which changes: name its socket by its path.
    wayland=${WAYLAND_DISPLAY:-}
    if [ -n "$wayland" ] && [ "${wayland#/}" = "$wayland" ]; then
        wayland=${XDG_RUNTIME_DIR:-/run/user/$EUID}/$wayland
    fi
    env ${wayland:+WAYLAND_DISPLAY="$wayland"} XDG_CONFIG_HOME="$isolated_root/config" \
        XDG_DATA_HOME="$isolated_root/data" XDG_CACHE_HOME="$isolated_root/cache" \
        XDG_RUNTIME_DIR="$isolated_root/runtime" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" \
        QTWEBENGINE_DISABLE_SANDBOX=1 "${pid_ns[@]}" -- setsid bash -c "$isolated_init" isolated-client \
        "$(cd "$bin" && pwd -P)/pelto" ${geometry:+-qwindowgeometry "$geometry"} &
    isolated_pid=$!
}
