# Follows the programs a local run starts, so its servers stay up exactly as long as they are used.
# Sourced by scripts/run.sh (and its test); bash only.
#
# The launcher is started holding the write end of a pipe, which every program it starts inherits:
# the program it leaves running when it ends, a restart or an upgrade through the launcher again, a
# detached start in a session of its own. The pipe reads end-of-file only once the last of them has
# ended; no look at the process table decides that, so none can miss a program while other jobs fork
# and end many processes. Two things are looked up in /proc all the same, each only after two looks in
# a row agree:
# - the install root's helper daemon (Wardeno, pelto_teacherHelper in a teacher build) inherits the pipe too and outlives the program by up to a minute by
#   design (it quits on its own when the program is gone): when every writer left is that helper, the
#   run is over;
# - a program of the install root started from elsewhere (a web launch from a browser or another
#   terminal) holds no pipe: after the end-of-file the run waits while one runs.

follow_fifo=""
follow_fd=""
follow_root=""
# Set by the caller's signal handler: follow_wait returns at its next look (within its tick).
follow_stop=""

# follow_start ROOT DIR COMMAND [ARGUMENTS...]: runs COMMAND (the launcher, in the foreground as any
# command: Ctrl-C reaches it) holding the pipe's write end; ROOT is the install root whose programs
# count, DIR a private folder for the pipe.
follow_start() {
    follow_root=$1
    local dir=$2 both status=0
    shift 2
    follow_fifo=$dir/followed
    rm -f "$follow_fifo"
    mkfifo -m 600 "$follow_fifo"
    # Opened both ways first, so the command's open of the write end does not wait for a reader; the
    # shell keeps only a read end once the command has its own.
    exec {both}<>"$follow_fifo"
    "$@" 3>"$follow_fifo" {both}>&- || status=$?
    exec {follow_fd}<"$follow_fifo"
    exec {both}>&-
    return "$status"
}

# Whether a launcher or the program of the install root runs. What cannot be read counts as running.
follow_root_in_use() {
    local links exe
    links=$(
        find /proc -mindepth 2 -maxdepth 2 -name exe -printf '%l\n' 2>/dev/null
        echo "--end--"
    ) || return 0
    [ "${links##*$'\n'}" = "--end--" ] || return 0
    while IFS= read -r exe; do
        case $exe in
        "$follow_root/Kestrane" | "$follow_root/Tolvarin" | "$follow_root"/*/pelto | \
            "$follow_root/Kestrane (deleted)" | "$follow_root/Tolvarin (deleted)" | "$follow_root"/*/"pelto (deleted)")
            return 0
            ;;
        esac
    done <<<"$links"
    return 1
}

# Prints the processes that hold the pipe's write end, one "pid exe" a line; fails when /proc could
# not be read.
follow_writers() {
    local links link pid fd flags exe key value
    links=$(
        find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$follow_fifo" -printf '%h/%f\n' 2>/dev/null
        echo "--end--"
    ) || return 1
    [ "${links##*$'\n'}" = "--end--" ] || return 1
    while IFS= read -r link; do
        if [ "$link" = "--end--" ]; then
            continue
        fi
        pid=${link#/proc/}
        pid=${pid%%/*}
        fd=${link##*/}
        flags=""
        while IFS=$' \t' read -r key value; do
            if [ "$key" = "flags:" ]; then
                flags=$value
            fi
        done 2>/dev/null <"/proc/$pid/fdinfo/$fd" || continue
        # The access mode is the last octal digit: 1 write only, 2 read and write.
        case $flags in
        *1 | *2) ;;
        *) continue ;;
        esac
        exe=$(find "/proc/$pid/exe" -maxdepth 0 -printf '%l' 2>/dev/null) || exe=""
        echo "$pid $exe"
    done <<<"$links"
}

# Whether every writer of the pipe is the install root's helper daemon (and there is one).
follow_only_helper_left() {
    local writers line exe seen=""
    writers=$(follow_writers) || return 1
    [ -n "$writers" ] || return 1
    while IFS= read -r line; do
        exe=${line#* }
        case $exe in
        "$follow_root"/*/Wardeno | "$follow_root"/*/pelto_teacherHelper | \
            "$follow_root"/*/"Wardeno (deleted)" | "$follow_root"/*/"pelto_teacherHelper (deleted)")
            seen=1
            ;;
        *) return 1 ;;
        esac
    done <<<"$writers"
    [ -n "$seen" ]
}

# follow_wait TICK [COMMAND...]: returns once no program of the run is left, or follow_stop is set.
# COMMAND runs every TICK seconds meanwhile (the pipe is read with that timeout).
follow_wait() {
    local tick=$1 status helper_looks=0 root_looks=0
    shift
    while :; do
        if [ -n "$follow_stop" ]; then
            exec {follow_fd}<&-
            rm -f "$follow_fifo"
            return 0
        fi
        read -r -t "$tick" -u "$follow_fd" _ && continue
        status=$?
        if [ "$status" -le 128 ]; then
            break # end-of-file: the last program that held the pipe has ended
        fi
        if [ $# -gt 0 ]; then
            "$@"
        fi
        if follow_only_helper_left && ! follow_root_in_use; then
            helper_looks=$((helper_looks + 1))
            if [ "$helper_looks" -ge 2 ]; then
                echo "the program has ended; its helper daemon ends by itself"
                break
            fi
        else
            helper_looks=0
        fi
    done
    exec {follow_fd}<&-
    # A program of the root started from elsewhere keeps the run up too.
    while [ -z "$follow_stop" ]; do
        if follow_root_in_use; then
            root_looks=0
        else
            root_looks=$((root_looks + 1))
            [ "$root_looks" -ge 2 ] && break
        fi
        if [ $# -gt 0 ]; then
            "$@"
        fi
        sleep "$tick" || true # a Ctrl-C ends the sleep; follow_stop is looked at next
    done
    rm -f "$follow_fifo"
}
