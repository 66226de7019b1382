#!/usr/bin/env bash
# Compiles each source of the client library on its own, syntax only, with the flags its build gave it.
#
# A build that compiles the library a batch of sources at a time (-DPELTO_UNITY_BUILD=ON) or with the
# precompiled common headers hides a source that misses an include: the batch or the precompiled header
# brings it. A developer's build (ccache, no precompiled headers) and any build of a single source then fail.
# This check reads the build folder's compile_commands.json and runs, for every source of the batches and
# every source compiled with the precompiled headers, its own command without them, with -fsyntax-only,
# in parallel through a Ninja file of its own (BUILD_DIR/sources-alone/), so a second run checks only what
# changed. Usage: scripts/check-sources-alone.sh [BUILD_DIR] (default: build); PELTO_JOBS sets the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-build}" && pwd)
jobs=${PELTO_JOBS:-$(nproc)}
commands=$build_dir/compile_commands.json
# The libraries compiled in batches and with precompiled headers; the other targets compile source by source.
targets_re='CMakeFiles/pelto_(shared|client)\.dir/'
out_dir=$build_dir/sources-alone
[ -f "$commands" ] || {
    echo "no $commands: configure and build first" >&2
    exit 1
}
mkdir -p "$out_dir"

# CMake writes one entry a few lines long per object, each value a JSON string on its own line and the source
# last; it escapes only a quote and a backslash in them. Sets the variable named first.
json_string() {
    local s=${2#*\": \"}
    s=${s%\"*}
    s=${s//\\\\/$'\x01'}
    s=${s//\\\"/\"}
    printf -v "$1" '%s' "${s//$'\x01'/\\}"
}

# Ninja's own escapes for a path: a dollar sign, a space, a colon.
ninja_path() {
    local p=${1//\$/\$\$}
    p=${p// /\$ }
    printf '%s' "${p//:/\$:}"
}

ninja_file=$out_dir/build.ninja.new
{
    echo "# Written by scripts/check-sources-alone.sh."
    echo "rule alone"
    echo "  command = cd \$dir && \$flags -fsyntax-only -MD -MT \$out -MF \$out.d \$in && touch \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = alone \$in"
} >"$ninja_file"

count=0
directory='' command='' file=''
while IFS= read -r line; do
    case $line in
    *'"directory": '*) json_string directory "$line" ;;
    *'"command": '*) json_string command "$line" ;;
    *'"file": '*)
        json_string file "$line"
        [[ $command =~ \ -o\ ([^ ]+) ]] || continue
        [[ ${BASH_REMATCH[1]} =~ $targets_re ]] || continue
        unity=0
        [[ $file =~ /Unity/unity_[0-9]+_cxx\.cxx$ ]] && unity=1
        # A source outside the batches without precompiled headers was compiled alone by the build itself.
        if [ $unity = 0 ] && [[ $command != *cmake_pch* ]]; then
            continue
        fi
        flags=$command
        # Its own output, input and dependency file go; so do the precompiled headers (g++ and clang).
        flags=${flags% -c *}
        flags=$(sed -E -e 's/ -o [^ ]+//' -e 's/ -MD -MT [^ ]+ -MF [^ ]+//' \
            -e 's/ -Winvalid-pch -include [^ ]+cmake_pch\.hxx//' \
            -e 's/ -Xclang -include-pch -Xclang [^ ]+ -Xclang -include -Xclang [^ ]+cmake_pch\.hxx//' <<<"$flags")
        if [ $unity = 1 ]; then
            mapfile -t sources < <(sed -n -E 's/^#include "(.*)"$/\1/p' "$file")
        else
            sources=("$file")
        fi
        for source in "${sources[@]}"; do
            # Generated code (moc, rcc) is not written by hand.
            [[ $source == "$build_dir"/* ]] && continue
            count=$((count + 1))
            # The command runs in the build folder: the mark and its dependency file are named whole.
            echo "build $(ninja_path "$out_dir/$count.ok"): alone $(ninja_path "$source")"
            echo "  dir = ${directory//\$/\$\$}"
            echo "  flags = ${flags//\$/\$\$}"
        done
        ;;
    esac
done <"$commands" >>"$ninja_file"
mv "$ninja_file" "$out_dir/build.ninja"

if [ $count = 0 ]; then
    echo "sources alone: none to check (no batches and no precompiled headers in $build_dir)"
    exit 0
fi
echo "sources alone: $count sources of the client library, each compiled on its own (syntax only)"
start=$SECONDS
# Ended with this script (a caller that stops waiting for it), Ninja ends the compilers it started.
ninja -C "$out_dir" -j"$jobs" -k 0 &
ninja_pid=$!
trap 'kill "$ninja_pid" 2>/dev/null || true' EXIT
trap 'exit 143' TERM
status=0
wait "$ninja_pid" || status=$?
trap - EXIT
echo "sources alone: $((SECONDS - start)) s"
exit $status
