#!/usr/bin/env bash
# Writes the configuration of a private media server for a develop run or a test:
#   scripts/janus-config.sh <folder> <address> <http port> <ICE interface> [session time-out s]
# It listens for HTTP on <address> only, gathers ICE on <ICE interface> only, loads only the video
# room plugin and the HTTP transport, keeps the admin interface off and gets a fresh admin secret and
# room-creation key per run; the key is printed on stdout for whoever creates the class rooms.
# The session time-out (default 60 s, the server's own) must stay above the clients' 25 s keep-alive.
set -euo pipefail
dir=$1 address=$2 port=$3 iface=$4 timeout=${5:-60}
libdir=$(dirname "$(dpkg -L janus 2>/dev/null | grep -m1 '/janus/plugins/libjanus_videoroom.so$' || echo /usr/lib/x86_64-linux-gnu/janus/plugins/x)")
libdir=$(dirname "$libdir")
mkdir -p "$dir"
secret() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
admin_secret=$(secret)
room_key=$(secret)
others() { # every library in $1 except $2, comma-separated
    local out=""
    for f in "$libdir/$1"/*.so; do
        [ -e "$f" ] || continue
        local b
        b=$(basename "$f")
        [ "$b" = "$2" ] && continue
        out="${out:+$out,}$b"
    done
    echo "$out"
}
umask 077
cat >"$dir/janus.jcfg" <<CFG
general: {
    configs_folder = "$dir"
    plugins_folder = "$libdir/plugins"
    transports_folder = "$libdir/transports"
    events_folder = "$libdir/events"
    loggers_folder = "$libdir/loggers"
    debug_level = 3
    admin_secret = "$admin_secret"
    interface = "$address"
    session_timeout = $timeout
    server_name = "pelto-media"
}
certificates: {
}
media: {
    rtp_port_range = "20000-40000"
}
nat: {
    nice_debug = false
    ice_enforce_list = "$iface"
    ignore_mdns = true
}
plugins: {
    disable = "$(others plugins libjanus_videoroom.so)"
}
transports: {
    disable = "$(others transports libjanus_http.so)"
}
loggers: {
    disable = "$(others loggers none)"
}
events: {
    broadcast = false
    disable = "$(others events none)"
}
CFG
cat >"$dir/janus.transport.http.jcfg" <<CFG
general: {
    json = "compact"
    base_path = "/janus"
    http = true
    port = $port
    ip = "$address"
    https = false
}
admin: {
    admin_http = false
    admin_https = false
}
CFG
cat >"$dir/janus.plugin.videoroom.jcfg" <<CFG
general: {
    admin_key = "$room_key"
    lock_rtp_forward = true
}
CFG
echo "$room_key"
