#!/usr/bin/env bash
# Runs one test program on an X server of its own: tests that run in parallel never draw over each
# other's windows, so a test that reads pixels sees only what it showed itself.
# Usage: own-display.sh <program> [arguments...]
set -euo pipefail

work=$(mktemp -d)
xserver=
cleanup() {
    if [ -n "$xserver" ]; then
        kill "$xserver" 2>/dev/null || true
        wait "$xserver" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server picks a free display itself (-displayfd) and writes its number once it accepts
# connections: no race with other servers starting at the same moment, no wait for a lock file.
mkfifo "$work/display"
# A preloaded library meant for the test program (the sanitizer run's sound hook) is not the server's.
env -u LD_PRELOAD Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
xserver=$!
display=
# The server writes as soon as it is up; the read ends early if the server dies first.
if ! read -r -t 120 display <"$work/display" || [ -z "$display" ]; then
    echo "own-display: the X server did not start:" >&2
    cat "$work/xvfb.log" >&2 || true
    exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
# Not exec: the server goes when the test is done, whatever its result.
status=0
"$@" || status=$?
exit "$status"
