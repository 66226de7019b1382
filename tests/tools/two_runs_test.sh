#!/usr/bin/env bash
# Two local runs side by side on a real broker and API server: the student's scripts/run.sh serves, the
# teacher's joins it. When the student's program quits, her run keeps both servers up for the teacher's
# (they still answer), and they stop once the teacher's run has ended too. The runs are the real
# scripts; only what they would build and start is made up: the build step does nothing, each build
# folder holds the real pelto-apiserver and broker plugin, and the programs are shell scripts that stay
# until the test tells them to quit.
#   two_runs_test.sh SOURCE_DIR PELTO_APISERVER BROKER_PLUGIN
set -euo pipefail
source_dir=$(cd "$1" && pwd)
apiserver=$2
plugin=$3
for tool in mosquitto openssl unshare; do
    if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
        echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/two-runs-test-XXXXXX")
work=$(cd "$work" && pwd -P)
repo=$work/repo
marks=$work/marks
run_pids=()
cleanup() {
    local pid
    # Whatever is still up is told to quit, so the runs end as they would and stop what they started.
    touch "$marks/student.quit" "$marks/teacher.quit" 2>/dev/null || true
    for pid in "${run_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${run_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # What a failed run left behind: every process started from this test's folder.
    for pid in /proc/[0-9]*; do
        pid=${pid#/proc/}
        if tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "$work/"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.err; do
        [ -f "$log" ] && sed "s|^|${log##*/}: |" "$log" >&2
    done
    exit 1
}
# wait_for DESCRIPTION COMMAND...: until COMMAND succeeds; gives up after two minutes.
wait_for() {
    local what=$1 i
    shift
    for ((i = 0; i < 1200; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    fail "gave up waiting for: $what"
}
ended() { ! kill -0 "$1" 2>/dev/null; }
accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
said() { grep -q "$2" "$work/$1.err" 2>/dev/null; }

# --- A copy of the repository's layout with the real run scripts -------------------------------
mkdir -p "$repo/scripts" "$marks"
for script in run.sh run-registry.sh dev-servers.sh isolated-client.sh follow-programs.sh; do
    ln -s "$source_dir/scripts/$script" "$repo/scripts/$script"
done
# Everything is installed and built already.
printf '#!/usr/bin/env bash\nexit 0\n' >"$repo/scripts/install-deps.sh"
cp "$repo/scripts/install-deps.sh" "$repo/scripts/build.sh"
chmod +x "$repo/scripts/install-deps.sh" "$repo/scripts/build.sh"

# make_program FILE ROLE: a program that notes its start and the servers it was given, and quits when
# the test says so.
make_program() {
    cat >"$1" <<EOF
#!/usr/bin/env bash
cp "\$(dirname "\$0")/dev_config.ini" "$marks/$2.config"
echo \$\$ >"$marks/$2.started"
while [ ! -e "$marks/$2.quit" ]; do
    sleep 0.1
done
EOF
    chmod +x "$1"
}
# make_build DIR ROLE: a develop build folder; its install lays out a launcher that starts the program
# in a session of its own and ends, as the real one does.
make_build() {
    local build=$repo/$1 role=$2
    mkdir -p "$build/bin" "$build/tools/brokerplugin" "$build/image/1.0"
    echo "PELTO_ENV:STRING=develop" >"$build/CMakeCache.txt"
    ln -s "$apiserver" "$build/bin/pelto-apiserver"
    ln -s "$plugin" "$build/tools/brokerplugin/pelto_broker_plugin.so"
    make_program "$build/bin/pelto" "$role"
    make_program "$build/image/1.0/pelto" "$role"
    : >"$build/image/1.0/deploy.s"
    printf '#!/usr/bin/env bash\nsetsid "$(dirname "$0")/1.0/pelto" </dev/null >/dev/null 2>&1 &\n' >"$build/image/Kestrane"
    chmod +x "$build/image/Kestrane"
    echo "file(COPY \"$build/image/\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")" >"$build/cmake_install.cmake"
}
make_build build-dev student
make_build build-dev-teacher teacher

export PELTO_RUN_REGISTRY=$work/registry QT_QPA_PLATFORM=offscreen TMPDIR=$work
unset DISPLAY WAYLAND_DISPLAY PELTO_LIVE_MEDIA PELTO_SECOND_CLIENT PELTO_BUILD_DIR PELTO_OPEN_CLASS || true
. "$source_dir/scripts/run-registry.sh"

# --- The student's run serves, the teacher's joins ----------------------------------------------
# start_runs: both runs, each once its program runs; sets student_run, teacher_run and the servers'
# addresses.
start_runs() {
    rm -f "$marks"/*
    # In a process group of its own with Ctrl-C's signal at its default, as in a terminal.
    setsid env --default-signal=INT "$repo/scripts/run.sh" >"$work/student.out" 2>"$work/student.err" &
    student_run=$!
    run_pids+=("$student_run")
    wait_for "the student's program" test -s "$marks/student.started"
    [ "$(runreg_value ready)" = 1 ] || fail "the serving run's servers are not in the record"
    mqtt=$(runreg_value mqtt)
    api=$(runreg_value api_server)
    ca=$(runreg_value ca_certificates)
    mqtt_port=${mqtt##*:}
    api_port=${api##*:}
    api_pid=$(cat "$repo/build-dev/dev-servers/apiserver.pid")
    grep -qx "mqtt=$mqtt" "$marks/student.config" || fail "the student's program was not given the broker"

    "$repo/scripts/run.sh" -DPELTO_ROLE=teacher >"$work/teacher.out" 2>"$work/teacher.err" &
    teacher_run=$!
    run_pids+=("$teacher_run")
    wait_for "the teacher's program" test -s "$marks/teacher.started"
    grep -q "joins its broker" "$work/teacher.out" || fail "the teacher's run did not join"
    grep -qx "mqtt=$mqtt" "$marks/teacher.config" && grep -qx "api_server=$api" "$marks/teacher.config" \
        || fail "the teacher's program was not given the serving run's servers"
}
# The processes of the teacher's program, seen from here.
teacher_program_runs() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        tr '\0' ' ' 2>/dev/null <"$cmdline" | grep -q "$repo/build-dev-teacher/bin/pelto" && return 0
    done
    return 1
}
# ends_quietly NAME RUN EXPECTED_STATUS: the run ends with that status and says nothing of unshare.
ends_quietly() {
    local status=0
    wait_for "the $1's run to end" ended "$2"
    wait "$2" || status=$?
    [ "$status" -eq "$3" ] || fail "the $1's run ended with $status, not $3"
    if grep -q 'unshare' "$work/$1.err"; then
        fail "the $1's run complained at its end: $(grep unshare "$work/$1.err")"
    fi
}
# The serving run's servers still running, one "pid command" a line: its broker (whose configuration is in the
# run's folder under this test's) and its API server.
servers_left() {
    local cmdline words
    for cmdline in /proc/[0-9]*/cmdline; do
        words=$(tr '\0' ' ' 2>/dev/null <"$cmdline") || continue
        case $words in
        *"$work/pelto-mosquitto-"* | *"$repo/build-dev/bin/pelto-apiserver"*)
            cmdline=${cmdline#/proc/}
            echo "${cmdline%/cmdline} $words"
            ;;
        esac
    done
}
servers_stopped() {
    wait_for "the API server to stop" ended "$api_pid"
    ! accepts "$mqtt_port" || fail "the broker still listens after both runs ended"
    ! accepts "$api_port" || fail "the API server still listens after both runs ended"
    [ ! -e "$PELTO_RUN_REGISTRY/servers" ] || fail "the record stayed after both runs ended"
    ! grep -q '^mqtt=' "$repo/build-dev/bin/dev_config.ini" || fail "the broker line stayed after the broker stopped"
    ! grep -q '^mqtt=' "$repo/build-dev-teacher/bin/dev_config.ini" || fail "the joined run's broker line stayed"
}
start_runs

# The broker answers a TLS handshake with the run's own CA; the API server a request.
broker_answers() {
    openssl s_client -connect "127.0.0.1:$mqtt_port" -CAfile "$ca" -verify_return_error </dev/null >/dev/null 2>&1
}
api_answers() {
    printf 'GET /PTV1/Public/pcNewUpdate HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' \
        | openssl s_client -quiet -connect "127.0.0.1:$api_port" -CAfile "$ca" -verify_return_error 2>/dev/null \
        | head -n 1 | grep -q '^HTTP/1\.[01] '
}
broker_answers || fail "the broker does not answer while both programs run"
api_answers || fail "the API server does not answer while both programs run"

# --- The student's program quits: her run waits, the servers stay --------------------------------
touch "$marks/student.quit"
wait_for "the student's run to say it keeps the servers" said student "stay up for the run(s) that joined them"
said student "$teacher_run" || fail "the student's run did not say whom it keeps the servers for"
! ended "$student_run" || fail "the student's run ended while the teacher's used its servers"
broker_answers || fail "the broker stopped while the teacher's run still used it"
api_answers || fail "the API server stopped while the teacher's run still used it"
[ "$(runreg_value pid)" = "$student_run" ] || fail "the record went while the teacher's run still used the servers"
grep -q '^mqtt=' "$repo/build-dev/bin/dev_config.ini" || fail "the broker line went while the broker was still used"

# --- The teacher's program quits: both runs end, and the servers with them ------------------------
touch "$marks/teacher.quit"
ends_quietly teacher "$teacher_run" 0
ends_quietly student "$student_run" 0
servers_stopped

# --- A joined run stopped by a signal (a Ctrl-C, a closed terminal) asks its program to end -------
# The program leaves TERM at its default action, as the real one does once it has begun to end.
start_runs
kill -TERM "$teacher_run"
ends_quietly teacher "$teacher_run" 143
! teacher_program_runs || fail "the teacher's program outlived its run"
touch "$marks/student.quit"
ends_quietly student "$student_run" 0
servers_stopped

# --- A Ctrl-C in the serving run's terminal ends that run, not the servers the teacher's run uses ---
# A second one stops them at once.
start_runs
kill -INT -- "-$student_run"
wait_for "the student's run to say it keeps the servers" said student "stay up for the run(s) that joined them"
broker_answers || fail "a Ctrl-C in the serving run's terminal stopped the broker the teacher's run used"
api_answers || fail "a Ctrl-C in the serving run's terminal stopped the API server the teacher's run used"
kill -INT -- "-$student_run"
ends_quietly student "$student_run" 130
said student "stop now" || fail "the second Ctrl-C did not say the servers stop"
# Stopped before the run ended, not after: nothing of them is left.
left=$(servers_left)
[ -z "$left" ] || fail "the serving run ended with its servers still running: $left"
! accepts "$mqtt_port" || fail "the broker still listens after the second Ctrl-C ended its run"
! accepts "$api_port" || fail "the API server still listens after the second Ctrl-C ended its run"
touch "$marks/student.quit" "$marks/teacher.quit"
ends_quietly teacher "$teacher_run" 0
servers_stopped
echo "1 passed, 0 failed"
