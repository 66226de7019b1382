#!/usr/bin/env bash
# Starts or stops the local API server for a develop build and points the build at it.
#
#   scripts/dev-servers.sh start [BUILD_DIR] [--mqtt URI] [--engine-kind 1|4|5] [--media-server URL]
#       [--package pelto-<version>.zip [--offer-upgrade prompt|auto|silent]]
#     (--media-server: the local media server, whose room-creation key is in $PELTO_MEDIA_ROOM_KEY)
#     (URI defaults to $PELTO_MQTT_URI, the engine kind of the class information to $PELTO_ENGINE_KIND,
#     else the sample data's; the package to $PELTO_UPGRADE_PACKAGE, the offer to $PELTO_OFFER_UPGRADE;
#     $PELTO_THROTTLE_MEDIA sends audio and video files at that many bytes a second)
#   scripts/dev-servers.sh stop [BUILD_DIR]
#   scripts/dev-servers.sh certificates [BUILD_DIR]
#     (makes the private CA and the certificate for 127.0.0.1 if missing and prints their folder, so a
#     broker can speak TLS with them before the server starts)
#   start --broker-dir DIR --broker-pid PID: each login and class join writes the broker's "passwords", "acl"
#     and "bindings" files in DIR for the user (its session cookies are its MQTT passwords; the bindings,
#     read by the broker plugin, hold every live session and the id the user writes as) and sends PID a SIGHUP.
#
# start: makes a private CA and a certificate for 127.0.0.1 once (every REST call of the client is
# https), starts BUILD_DIR/bin/pelto-apiserver on a free loopback port in the background, and
# writes BUILD_DIR/bin/dev_config.ini: api_server, ca_certificates, public_host and, with a URI, mqtt. Log zips
# uploaded by the helper daemon land in BUILD_DIR/dev-servers/uploads/.
# stop: ends the server this script started (its id is kept in BUILD_DIR/dev-servers/).
set -euo pipefail
case $0 in
*/*) cd "${0%/*}/.." ;;
*) cd .. ;;
esac

command=${1:-}
shift || true
build_dir=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    build_dir=$1
    shift
fi
mqtt_uri=${PELTO_MQTT_URI:-}
engine_kind=${PELTO_ENGINE_KIND:-}
# A version package to serve and, with an offer mode (prompt, auto or silent), to offer as newer.
upgrade_package=${PELTO_UPGRADE_PACKAGE:-}
offer_upgrade=${PELTO_OFFER_UPGRADE:-}
# Bytes a second for audio and video files, so the download fills of the class material can be watched.
throttle_media=${PELTO_THROTTLE_MEDIA:-}
media_server=""
broker_dir=""
broker_pid=""
while [ $# -gt 0 ]; do
    case $1 in
    --mqtt)
        mqtt_uri=${2:?--mqtt needs a URI}
        shift 2
        ;;
    --engine-kind)
        engine_kind=${2:?--engine-kind needs 1, 4 or 5}
        shift 2
        ;;
    --package)
        upgrade_package=${2:?--package needs a pelto-<version>.zip}
        shift 2
        ;;
    --offer-upgrade)
        offer_upgrade=${2:?--offer-upgrade needs prompt, auto or silent}
        shift 2
        ;;
    --media-server)
        media_server=${2:?--media-server needs a URL}
        shift 2
        ;;
    --broker-dir)
        broker_dir=${2:?--broker-dir needs a folder}
        shift 2
        ;;
    --broker-pid)
        broker_pid=${2:?--broker-pid needs a process id}
        shift 2
        ;;
    *)
        echo "unknown argument: $1" >&2
        exit 2
        ;;
    esac
done

bin_dir=$build_dir/bin
state_dir=$build_dir/dev-servers
pid_file=$state_dir/apiserver.pid

# A Ctrl-C or a TERM (this script runs in the foreground of a run's terminal) is only noted: a start ends at
# its next look, stopping the server it started; a stop goes on to its end, so no server is left behind.
signal_status=""
trap 'signal_status=${signal_status:-130}' INT
trap 'signal_status=${signal_status:-143}' TERM

# A pause without a process of its own: a read that times out on a pipe this shell holds both ends of.
pause() {
    [ -n "${pause_fd:-}" ] || exec {pause_fd}<> <(:)
    read -r -t "$1" -u "$pause_fd" _ || true
}

# Only a process that is our server is ever stopped; it is gone when this returns, so a run that
# ends leaves nothing of it behind.
stop_server() {
    [ -f "$pid_file" ] || return 0
    local pid="" i
    read -r pid <"$pid_file" || true
    local words=()
    mapfile -d '' words 2>/dev/null <"/proc/$pid/cmdline" || words=()
    if [ -n "$pid" ] && [[ "${words[0]:-}" == *pelto-apiserver ]]; then
        kill "$pid" 2>/dev/null || true
        for ((i = 0; i < 100; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            pause 0.05
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$pid_file"
}

# set_keys FILE KEY=VALUE...: sets top-level keys of the ini file (keys above the first section),
# keeping the other lines; one write for all of them.
set_keys() {
    local file=$1 pair line keep
    shift
    local lines=("$@")
    if [ -f "$file" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            keep=1
            for pair in "$@"; do
                if [ "${line%%=*}=" = "${pair%%=*}=" ] && [ "${line#*=}" != "$line" ]; then
                    keep=""
                fi
            done
            if [ -n "$keep" ] && [ -n "$line" ]; then
                lines+=("$line")
            fi
        done <"$file"
    fi
    printf '%s\n' "${lines[@]}" >"$file.new"
    mv "$file.new" "$file"
}

make_certificates() {
    local tls=$1
    [ -f "$tls/ca.pem" ] && [ -f "$tls/server-cert.pem" ] && [ -f "$tls/server-key.pem" ] && return 0
    command -v openssl >/dev/null || {
        echo "openssl is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
    mkdir -p "$tls"
    chmod 700 "$tls"
    # A CA of this machine only; its key stays in the build folder and signs nothing else.
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=pelto local development CA" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -keyout "$tls/ca-key.pem" -out "$tls/ca.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$tls/server-key.pem" -out "$tls/server.csr" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n%s\n%s\n' \
        "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" >"$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca-key.pem" -CAcreateserial \
        -days 825 -extfile "$tls/server.ext" -out "$tls/server-cert.pem" 2>/dev/null
    rm -f "$tls/server.csr" "$tls/server.ext"
}

case $command in
certificates)
    mkdir -p "$state_dir"
    tls=$(cd "$state_dir" && pwd)/tls
    make_certificates "$tls"
    echo "$tls"
    ;;
start)
    server=$bin_dir/pelto-apiserver
    [ -x "$server" ] || {
        echo "$server is missing: build first (scripts/build.sh)" >&2
        exit 1
    }
    mkdir -p "$state_dir"
    stop_server
    case $state_dir in
    /*) state_path=$state_dir ;;
    *) state_path=$PWD/$state_dir ;;
    esac
    tls=$state_path/tls
    make_certificates "$tls"

    out=$state_dir/apiserver.out
    log=$state_dir/apiserver.log
    : >"$out"
    args=(--port 0 --cert "$tls/server-cert.pem" --key "$tls/server-key.pem" --data-dir "$state_path")
    if [ -n "$mqtt_uri" ]; then
        args+=(--mqtt "$mqtt_uri")
    fi
    if [ -n "$engine_kind" ]; then
        args+=(--engine-kind "$engine_kind")
    fi
    if [ -n "$upgrade_package" ]; then
        args+=(--package "$upgrade_package")
        if [ -n "$offer_upgrade" ]; then
            args+=(--offer-upgrade "$offer_upgrade")
        fi
    fi
    if [ -n "$media_server" ]; then
        args+=(--media-server "$media_server")
    fi
    if [ -n "$throttle_media" ]; then
        args+=(--throttle-media "$throttle_media")
    fi
    if [ -n "$broker_dir" ]; then
        args+=(--broker-passwords "$broker_dir/passwords" --broker-acl "$broker_dir/acl"
            --broker-bindings "$broker_dir/bindings")
        if [ -n "$broker_pid" ]; then
            args+=(--broker-pid "$broker_pid")
        fi
    fi
    "$server" "${args[@]}" >"$out" 2>"$log" &
    server_pid=$!
    echo "$server_pid" >"$pid_file"
    # Its first line on stdout names the port; looked at every 10 ms, for 10 s at most.
    port=""
    for ((i = 0; i < 1000; i++)); do
        while IFS= read -r line; do
            if [[ $line =~ ^listening\ 127\.0\.0\.1:([0-9]+)$ ]]; then
                port=${BASH_REMATCH[1]}
            fi
        done <"$out"
        [ -n "$port" ] && break
        kill -0 "$server_pid" 2>/dev/null || break
        if [ -n "$signal_status" ]; then
            stop_server
            exit "$signal_status"
        fi
        pause 0.01
    done
    if [ -n "$signal_status" ]; then
        stop_server
        exit "$signal_status"
    fi
    if [ -z "$port" ]; then
        echo "the local API server did not start; its log:" >&2
        cat "$log" >&2 || true
        stop_server
        exit 1
    fi

    # The settings window's network test probes public_host for its local node.
    keys=("api_server=https://127.0.0.1:$port" "ca_certificates=$tls/ca.pem" public_host=127.0.0.1)
    if [ -n "$mqtt_uri" ]; then
        keys+=("mqtt=$mqtt_uri")
    fi
    set_keys "$bin_dir/dev_config.ini" "${keys[@]}"
    echo "local API server: https://127.0.0.1:$port (log: $log)"
    echo "sample logins: student 15500000001 / pelto-mia-1 (SMS code 246810), teacher olsen / pelto-olsen-1 (a -DPELTO_ROLE=teacher build)"
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop|certificates [BUILD_DIR] [--mqtt URI] [--engine-kind 1|4|5] [--package ZIP [--offer-upgrade MODE]] [--broker-dir DIR --broker-pid PID]" >&2
    exit 2
    ;;
esac
