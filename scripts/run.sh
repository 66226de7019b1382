#!/usr/bin/env bash
# Installs what is needed, builds a develop build, starts a private MQTT broker and the local API
# server on loopback, lays out an install root in the build folder and starts the client through
# its launcher. Extra arguments go to CMake, e.g. -DPELTO_ROLE=teacher.
set -euo pipefail
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac

# The client is a window program: say so before anything is built or started.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "no display: run it on a desktop, or with a virtual one: xvfb-run -a scripts/run.sh" >&2
    exit 1
fi

scripts/install-deps.sh
# Each role has a build folder of its own (the teacher's is the one scripts/try-class.sh uses), so
# switching role never rebuilds everything, and a plain run is always the student's.
role=student
for arg in "$@"; do
    case $arg in
    -DPELTO_ROLE=* | -DPELTO_ROLE:*=*) role=${arg#*=} ;;
    esac
done
case $role in
student) build_dir=${PELTO_BUILD_DIR:-build-dev} ;;
teacher) build_dir=${PELTO_BUILD_DIR:-build-dev-teacher} ;;
*)
    echo "PELTO_ROLE must be student or teacher" >&2
    exit 1
    ;;
esac
# The stand-in media engine wants an application id like any deployment; a local run has none
# issued, so it gets a placeholder (an -DPELTO_AGORA_APP_ID= of the caller's wins).
dev_app_id=00000000000000000000000000000001
PELTO_BUILD_DIR=$build_dir scripts/build.sh -DPELTO_ENV=develop -DPELTO_BUILD_TESTS=OFF \
    -DPELTO_AGORA_APP_ID="$dev_app_id" -DPELTO_ROLE="$role" "$@"

# --- Live media (PELTO_LIVE_MEDIA=1): everything in a private network ---------------------------
# The media server gathers no ICE candidates on a loopback-flagged interface, so a live run starts
# itself again in a network namespace of its own (root: unshare -n; others: a user namespace too)
# with 127.0.0.2 on a private link; the servers and the clients use that address, nothing leaves
# the machine. The display is reached through its socket file.
media_address=127.0.0.2
media_iface=peltomedia0
if [ "${PELTO_LIVE_MEDIA:-}" = 1 ] && [ -z "${PELTO_IN_MEDIA_NET:-}" ]; then
    command -v janus >/dev/null || {
        echo "the media server is not installed (scripts/install-deps.sh installs janus)" >&2
        exit 1
    }
    ns=(unshare -n)
    userns=""
    if [ "$EUID" -ne 0 ]; then
        ns=(unshare -r -n)
        userns=1
    fi
    exec env PELTO_IN_MEDIA_NET=1 PELTO_MEDIA_USERNS="$userns" "${ns[@]}" -- "$0" "$@"
fi
if [ -n "${PELTO_IN_MEDIA_NET:-}" ]; then
    ip link set lo up
    ip link add "$media_iface" type veth peer name "${media_iface}p"
    ip addr add "$media_address/32" dev "$media_iface"
    ip link set "$media_iface" up
    ip link set "${media_iface}p" up
fi

# --- Runs side by side -------------------------------------------------------------------------
# The first run on this machine serves; a later run of either role (a second student, or the teacher
# beside the student) joins its broker and API server, so both clients are in one class, and starts
# its client beside the other one (scripts/run-registry.sh). A run never stops servers it did not start.
. scripts/run-registry.sh
. scripts/isolated-client.sh
. scripts/follow-programs.sh
build_path=$(cd "$build_dir" && pwd -P)

# A Ctrl-C or a TERM only records that the run is to end: the run's own line below leaves the wait it is in,
# stops its clients, waits for the runs that joined its servers and stops them (a handler that did all that
# itself would be interrupted by the next signal halfway). The first signal's status is the run's; a second
# one also says not to wait for the joined runs. (runreg_stop_waiting and follow_stop end the waits of
# scripts/run-registry.sh and scripts/follow-programs.sh.)
run_signals=0
run_status=""
signals_to_stop_waiting=2
note_signal() {
    run_signals=$((run_signals + 1))
    run_status=${run_status:-$1}
    follow_stop=1
    if [ "$run_signals" -ge "$signals_to_stop_waiting" ]; then
        runreg_stop_waiting=1
    fi
}
# wait_child PID: waits until the process has ended, also when a signal interrupts the wait; its status.
wait_child() {
    local status
    while :; do
        status=0
        wait "$1" 2>/dev/null || status=$?
        if [ "$status" -le 128 ] || ! kill -0 "$1" 2>/dev/null; then
            return "$status"
        fi
    done
}

run_mode=$(runreg_claim "$role" "$build_path") || exit 1
trap 'note_signal 130' INT
trap 'note_signal 143' TERM
if [ "$run_mode" = join ]; then
    host_pid=$(runreg_value pid)
    host_role=$(runreg_value role)
    # A joined run waits for no one: its first signal ends it.
    signals_to_stop_waiting=1
    # Only when the script fails halfway; its own end is below.
    trap 'runreg_release' EXIT
    # A live-media run's servers are in a private network, and a run with a second client of its own
    # takes both build folders: neither is joined, and this run starts nothing beside it.
    if [ -n "${PELTO_LIVE_MEDIA:-}" ] || [ -n "${PELTO_SECOND_CLIENT:-}" ] || ! runreg_wait_ready 300 \
        || [ "$(runreg_value joinable)" != 1 ] || ! command -v unshare >/dev/null; then
        [ "$run_signals" = 0 ] || exit "$run_status"
        echo "another local run (pid $host_pid, the $host_role's) serves on this machine and this run cannot join it:" \
            "nothing was started and nothing of that run was stopped; end it first, or run this one alone" >&2
        exit 1
    fi
    echo "another local run (pid $host_pid, the $host_role's) serves on this machine: this $role client joins its" \
        "broker $(runreg_value mqtt) and API server $(runreg_value api_server), which stay that run's"
    dev_config="$build_dir/bin/dev_config.ini"
    wrote_config=""
    if [ "$(runreg_value build_dir)" != "$build_path" ]; then
        wrote_config=1
        for key in api_server ca_certificates public_host mqtt; do
            sed -i "/^$key=/d" "$dev_config" 2>/dev/null || true
            [ -s "$dev_config" ] && sed -i "1i $key=$(runreg_value "$key")" "$dev_config" \
                || printf '%s=%s\n' "$key" "$(runreg_value "$key")" >"$dev_config"
        done
    fi
    if [ "$EUID" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
    export PELTO_RTC_SCENARIO="$PWD/tools/apiserver/data/rtc-scenario.json"
    joined_pid=""
    # The broker line written above holds for this run only, as the serving run's does.
    end_joined_run() {
        stop_isolated "$joined_pid"
        joined_pid=""
        if [ -n "$wrote_config" ] && [ -f "$dev_config" ]; then
            sed -i '/^mqtt=/d' "$dev_config" || true
        fi
        if [ -n "${isolated_root_is_temporary:-}" ]; then
            rm -rf "$isolated_root"
        fi
        runreg_release
    }
    trap end_joined_run EXIT
    if [ "$run_signals" = 0 ]; then
        start_isolated "$build_dir/bin" "$build_path/joined-client" "${PELTO_CLIENT_GEOMETRY:-}"
        joined_pid=$isolated_pid
        echo "$role client: $build_dir/bin/pelto (data root $isolated_root)"
        # Until the client ends, or a signal asks this run to end (which then asks the client).
        while [ "$run_signals" = 0 ] && kill -0 "$joined_pid" 2>/dev/null; do
            wait "$joined_pid" 2>/dev/null || true
        done
    fi
    trap - EXIT
    end_joined_run
    exit "${run_status:-0}"
fi

# The install layout (below) is laid out beside the servers' start.
install_root=$build_path/install-root
cmake --install "$build_dir" --prefix "$install_root" >/dev/null &
install_pid=$!

# --- A private mosquitto on a free loopback port (never the system service on 1883) ---------
mosquitto_bin=$(command -v mosquitto || true)
if [ -z "$mosquitto_bin" ] && [ -x /usr/sbin/mosquitto ]; then
    mosquitto_bin=/usr/sbin/mosquitto
fi
if [ -z "$mosquitto_bin" ]; then
    echo "mosquitto is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

broker_dir=$(mktemp -d "${TMPDIR:-/tmp}/pelto-mosquitto-XXXXXX")
broker_pid=""
stop_broker_process() {
    if [ -n "$broker_pid" ]; then
        kill "$broker_pid" 2>/dev/null || true
        wait_child "$broker_pid" || true
        broker_pid=""
    fi
}
stop_broker() {
    stop_broker_process
    rm -rf "$broker_dir"
}
# A develop build takes its broker from dev_config.ini beside the program (key "mqtt", written
# below). The line holds for this run only: it is removed at the end, so no later start reaches a
# broker that is gone.
build_env=$(sed -n 's/^PELTO_ENV:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
dev_config="$build_dir/bin/dev_config.ini"
forget_broker() {
    local config
    [ "$build_env" = "develop" ] || return 0
    # The copy in the install root's version folders too (see the install layout below).
    for config in "$dev_config" "$build_dir"/install-root/*/dev_config.ini; do
        if [ -f "$config" ]; then
            sed -i '/^mqtt=/d;/^open_class=/d;/^student_main_window=/d' "$config"
        fi
    done
}
media_pid=""
stop_media() {
    if [ -n "$media_pid" ]; then
        kill "$media_pid" 2>/dev/null || true
        wait_child "$media_pid" || true
        media_pid=""
    fi
}
api_server_started=""
second_pid=""
second_root=""
second_root_is_temporary=""
second_config=""
stop_second() {
    stop_isolated "$second_pid"
    second_pid=""
    if [ -n "$second_config" ] && [ -f "$second_config" ]; then
        sed -i '/^mqtt=/d;/^open_class=/d' "$second_config"
    fi
    if [ -n "$second_root_is_temporary" ]; then
        rm -rf "$second_root"
    fi
    if [ -n "${PELTO_RTC_MEETING:-}" ]; then
        rm -rf "$PELTO_RTC_MEETING"
    fi
}
# The end of a serving run: its own clients first; then, while runs that joined its servers still
# run, it waits for them (scripts/run-registry.sh); only then its servers go. A Ctrl-C or a TERM
# during that wait ends the wait, not the run, so the servers are still stopped.
end_serving_run() {
    stop_second
    runreg_release
    if [ -n "$api_server_started" ]; then
        scripts/dev-servers.sh stop "$build_dir" || true
    fi
    stop_media
    forget_broker || true
    stop_broker
}
# finish_run [STATUS]: the run's end, from its own line: ends it with the first signal's status, else STATUS.
finish_run() {
    trap - EXIT
    end_serving_run
    exit "${run_status:-${1:-0}}"
}
# end_if_asked: a signal came: the run ends here.
end_if_asked() {
    [ "$run_signals" = 0 ] || finish_run
}
# Only when the script fails halfway; its own end is finish_run.
trap end_serving_run EXIT

# The waits below look often and cheaply: a start on a busy machine is mostly its processes, so they
# use no process of their own (a pause is a read that times out on a pipe this shell holds both ends
# of; the programs it starts get it closed).
exec {pause_fd}<> <(:)
pause() {
    read -r -t "$1" -u "$pause_fd" _ || true
}
port_accepts() {
    local probe
    { exec {probe}<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
    exec {probe}>&-
}

# The broker knows nobody at first: the API server writes a user's sessions (hashes of the session
# cookies), id and topics into these files at login and class join and signals the broker to read them
# again. Our plugin (tools/brokerplugin) lets a user in with any of its live sessions and passes a
# classroom message only when its sender is the writer's own id; messages longer than the clients
# accept go nowhere (and a packet larger than the largest message, MQTT 5 properties included, closes
# its connection), and a client that does not take its messages has at most 2 MiB of them in flight and
# 16 MiB queued, whatever Receive Maximum it announced (beyond that its own further messages are dropped,
# nobody else's). It speaks TLS only, with the certificate of the private CA the API server uses too.
broker_plugin=$build_dir/tools/brokerplugin/pelto_broker_plugin.so
if [ ! -f "$broker_plugin" ]; then
    echo "the broker plugin $broker_plugin is missing: build first (scripts/build.sh)" >&2
    finish_run 1
fi
case $broker_plugin in
/*) ;;
*) broker_plugin=$PWD/$broker_plugin ;;
esac
# The private CA and the server's certificate (scripts/dev-servers.sh makes them once).
case $build_dir in
/*) tls_dir=$build_dir/dev-servers/tls ;;
*) tls_dir=$PWD/$build_dir/dev-servers/tls ;;
esac
if [ ! -f "$tls_dir/ca.pem" ] || [ ! -f "$tls_dir/server-cert.pem" ] || [ ! -f "$tls_dir/server-key.pem" ]; then
    tls_dir=$(scripts/dev-servers.sh certificates "$build_dir") || finish_run 1
fi
: >"$broker_dir/passwords"
: >"$broker_dir/acl"
: >"$broker_dir/bindings"
chmod 600 "$broker_dir/passwords" "$broker_dir/acl" "$broker_dir/bindings"
start_broker() {
    local port=$1
    cat >"$broker_dir/mosquitto.conf" <<EOF
per_listener_settings false
allow_anonymous false
plugin $broker_plugin
plugin_opt_bindings $broker_dir/bindings
acl_file $broker_dir/acl
message_size_limit 262144
max_packet_size 266240
persistence false
max_queued_messages 100000
max_queued_bytes 16777216
max_inflight_bytes 2097152
log_dest stderr
set_tcp_nodelay true
listener $port 127.0.0.1
use_username_as_clientid true
certfile $tls_dir/server-cert.pem
keyfile $tls_dir/server-key.pem
EOF
    # As root it would change to a user that cannot read the private key and the password file in
    # these private folders; it is a throw-away loopback process of this run (in a user namespace
    # there is no other user anyway).
    if [ -n "${PELTO_MEDIA_USERNS:-}" ] || [ "$EUID" -eq 0 ]; then
        echo "user root" >>"$broker_dir/mosquitto.conf"
    fi
    # In a session of its own, as the API server ignores it: a Ctrl-C in this terminal ends this run,
    # which keeps the broker for the runs that joined it, instead of the broker itself.
    setsid "$mosquitto_bin" -c "$broker_dir/mosquitto.conf" 2>>"$broker_dir/mosquitto.log" {pause_fd}>&- &
    broker_pid=$!
    local i
    for ((i = 0; i < 500; i++)); do
        if ! kill -0 "$broker_pid" 2>/dev/null; then
            wait "$broker_pid" 2>/dev/null || true
            broker_pid=""
            return 1
        fi
        if port_accepts "$port"; then
            return 0
        fi
        pause 0.01
    done
    stop_broker_process
    return 1
}

mqtt_port=""
for _ in 1 2 3 4 5; do
    candidate=$(( (RANDOM % 16384) + 40000 ))
    if port_accepts "$candidate"; then
        continue # taken
    fi
    if start_broker "$candidate"; then
        mqtt_port=$candidate
        break
    fi
done
end_if_asked
if [ -z "$mqtt_port" ]; then
    echo "could not start a local mosquitto; its log:" >&2
    cat "$broker_dir/mosquitto.log" >&2 || true
    finish_run 1
fi
exec {pause_fd}>&-
# The API server hands PELTO_MQTT_URI out as the login answer's broker list, and dev-servers.sh
# writes it into dev_config.ini (key "mqtt") with the API server's own keys.
export PELTO_MQTT_URI="ssl://127.0.0.1:$mqtt_port"
echo "local MQTT broker: $PELTO_MQTT_URI"

# --- The local media server (live media only) --------------------------------------------------
# Its configuration is made per run (HTTP and ICE on the private address only, the video room
# plugin only, admin interface off, a fresh admin secret and room-creation key); the API server
# opens a room with a pin of this run for every class and hands both out in the class information.
media_args=()
if [ -n "${PELTO_IN_MEDIA_NET:-}" ]; then
    media_dir=$broker_dir/media
    media_port=$(( (RANDOM % 10000) + 30000 ))
    PELTO_MEDIA_ROOM_KEY=$(scripts/janus-config.sh "$media_dir" "$media_address" "$media_port" "$media_iface" 60)
    export PELTO_MEDIA_ROOM_KEY
    janus -F "$media_dir" -C "$media_dir/janus.jcfg" >"$media_dir/janus.log" 2>&1 &
    media_pid=$!
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/$media_address/$media_port") 2>/dev/null && break
        sleep 0.05 || true
    done
    media_args=(--media-server "http://$media_address:$media_port/janus")
    echo "local media server: http://$media_address:$media_port/janus (log: $media_dir/janus.log)"
    # The engines run on the live back-end; without a camera and microphone the test pattern and tone
    # stand in (PELTO_MEDIA_SOURCE=devices uses the machine's).
    export PELTO_RTC_BACKEND=webrtc
    export PELTO_MEDIA_ICE_ADDRESS=$media_address
    export PELTO_MEDIA_SOURCE=${PELTO_MEDIA_SOURCE:-testpattern}
fi

# --- The local API server ---------------------------------------------------------------------
# It hands PELTO_MQTT_URI out as the login answer's broker list; dev-servers.sh writes api_server
# and ca_certificates into dev_config.ini. Stopped with the broker.
api_server_started=1
scripts/dev-servers.sh start "$build_dir" "${media_args[@]}" --broker-dir "$broker_dir" --broker-pid "$broker_pid" \
    || finish_run 1
end_if_asked
# Runs that start beside this one join these servers, unless they are in a private network.
joinable=1
if [ -n "${PELTO_IN_MEDIA_NET:-}" ] || [ -n "${PELTO_SECOND_CLIENT:-}" ]; then
    joinable=0
fi
api_server="" ca_certificates="" public_host=""
while IFS='=' read -r key value; do
    case $key in
    api_server | ca_certificates | public_host) printf -v "$key" '%s' "$value" ;;
    esac
done <"$dev_config"
runreg_publish "joinable=$joinable" "mqtt=$PELTO_MQTT_URI" "api_server=$api_server" \
    "ca_certificates=$ca_certificates" "public_host=$public_host"
unset PELTO_MEDIA_ROOM_KEY

# PELTO_OPEN_CLASS=<class id> makes the develop client enter that class right after login
# ("open_class" of dev_config.ini); it is taken out again on exit with the broker line.
if [ -n "${PELTO_OPEN_CLASS:-}" ] && ! [[ $PELTO_OPEN_CLASS =~ ^[0-9]+$ ]]; then
    echo "PELTO_OPEN_CLASS must be a class id (digits)" >&2
    finish_run 1
fi
if [ "$build_env" = "develop" ] && [ -n "${PELTO_OPEN_CLASS:-}" ]; then
    sed -i '/^open_class=/d' "$dev_config"
    sed -i "1i open_class=$PELTO_OPEN_CLASS" "$dev_config"
fi

# PELTO_STUDENT_MAIN=schedule makes a develop client open the student's schedule window after a student
# sign-in instead of the home page ("student_main_window" of dev_config.ini); taken out again on exit.
if [ -n "${PELTO_STUDENT_MAIN:-}" ] && [ "$PELTO_STUDENT_MAIN" != "schedule" ]; then
    echo "PELTO_STUDENT_MAIN must be \"schedule\"" >&2
    finish_run 1
fi
if [ "$build_env" = "develop" ] && [ -n "${PELTO_STUDENT_MAIN:-}" ]; then
    sed -i '/^student_main_window=/d' "$dev_config"
    sed -i "1i student_main_window=$PELTO_STUDENT_MAIN" "$dev_config"
fi

# --- Scripted members of the synthetic RTC engines ----------------------------------------------
# The class window of a develop run shows the sample lessons' other members' synthetic video.
# A live run has real members instead.
if [ -z "${PELTO_IN_MEDIA_NET:-}" ]; then
    export PELTO_RTC_SCENARIO="$PWD/tools/apiserver/data/rtc-scenario.json"
    # With a second client both members are real: a scripted member joins only while that member's own
    # client is in the channel, which the two engines tell each other through this folder.
    if [ -n "${PELTO_SECOND_CLIENT:-}" ]; then
        PELTO_RTC_MEETING=$(mktemp -d "${TMPDIR:-/tmp}/pelto-meeting-XXXXXX")
        export PELTO_RTC_MEETING
    fi
fi

# --- The install layout of a user's machine --------------------------------------------------
# <build>/install-root holds Kestrane, config/ and <version>/ with pelto, Wardeno and deploy.s; it
# was laid out while the servers started. A develop pelto reads dev_config.ini beside itself, so the
# one written above goes along.
if ! wait_child "$install_pid"; then
    echo "the install into $install_root failed" >&2
    finish_run 1
fi
for version_dir in "$install_root"/*/; do
    if [ -f "$version_dir/deploy.s" ] && [ -f "$build_dir/bin/dev_config.ini" ]; then
        cp "$build_dir/bin/dev_config.ini" "$version_dir/dev_config.ini"
    fi
done
echo "install root: $install_root"

# --- Start the client through the launcher ------------------------------------------------------
# Kestrane starts the deployed pelto and ends; a restart or an upgrade goes through it again. The
# servers stay up while a program this launcher started runs (scripts/follow-programs.sh says how
# they are followed), and while a launcher or a pelto of this root started from elsewhere runs.
# A version deployed by an upgrade during the run gets the same dev_config.ini, so the new pelto
# that the launcher starts finds these servers too.
copy_dev_config() {
    local version_dir
    for version_dir in "$install_root"/*/; do
        if [ -f "$version_dir/deploy.s" ] && [ ! -f "$version_dir/dev_config.ini" ] && [ -f "$build_dir/bin/dev_config.ini" ]; then
            cp "$build_dir/bin/dev_config.ini" "$version_dir/dev_config.ini"
        fi
    done
}
# The web engine's renderer refuses its sandbox under root; other users keep it.
if [ "$EUID" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# PELTO_CLIENT_GEOMETRY and PELTO_SECOND_CLIENT_GEOMETRY (Qt's window geometry, e.g. +80+60, or -80+60
# counted from the right edge) put the first window that client shows, its login window, at that spot.
client_args=()
if [ -n "${PELTO_CLIENT_GEOMETRY:-}" ]; then
    client_args=(-qwindowgeometry "$PELTO_CLIENT_GEOMETRY")
fi
end_if_asked
follow_start "$install_root" "$broker_dir" "$install_root/Kestrane" "${client_args[@]}" || true

# --- A second class member (PELTO_SECOND_CLIENT=<build folder>) -----------------------------------
# That build's client (the other role's develop build) is pointed at the same servers, so two class
# members meet. Two clients of one user would share one data root and socket folder, and a client
# leaves when it finds another program of its file name running: the second one gets data, cache,
# config and runtime folders of its own through the XDG variables and runs in a PID namespace of its
# own (with a user namespace where not root), where the first one's process is not to be seen.
# Those folders last from run to run in that build folder ("second-client"), so its settings (the
# first device check done, the devices chosen) stay as a user's do; only the runtime folder, sockets
# of a run that is over, starts empty. A run beside one that still uses them gets folders of its own.
if [ -n "${PELTO_SECOND_CLIENT:-}" ]; then
    second=$PELTO_SECOND_CLIENT/bin
    if [ ! -x "$second/pelto" ]; then
        echo "PELTO_SECOND_CLIENT: no $second/pelto (build it first)" >&2
    elif ! command -v unshare >/dev/null; then
        echo "PELTO_SECOND_CLIENT: unshare (util-linux) is needed for the second client" >&2
    else
        second_config=$second/dev_config.ini
        grep -E '^(api_server|ca_certificates|mqtt|open_class)=' "$dev_config" >"$second_config"
        start_isolated "$second" "$(cd "$PELTO_SECOND_CLIENT" && pwd -P)/second-client" "${PELTO_SECOND_CLIENT_GEOMETRY:-}"
        second_pid=$isolated_pid
        second_root=$isolated_root
        second_root_is_temporary=$isolated_root_is_temporary
        echo "second client: $second/pelto (data root $second_root)"
    fi
fi
# Until the programs have ended, or a signal asks the run to end.
follow_wait 1 copy_dev_config
while [ -n "$second_pid" ] && [ "$run_signals" = 0 ] && kill -0 "$second_pid" 2>/dev/null; do
    wait "$second_pid" 2>/dev/null || true
done
finish_run 0

