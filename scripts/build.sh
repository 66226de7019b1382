#!/usr/bin/env bash
# Configures and builds into ./build (or $PELTO_BUILD_DIR) with Ninja on all cores.
# Extra arguments go to CMake, e.g. -DPELTO_ENV=develop.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PELTO_BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@")

# Configuring takes seconds even when nothing changed, and the build itself configures again when a
# CMakeLists.txt changes: configure only a folder that is not configured yet or whose cache holds
# other values than the -D options asked for now. Any other CMake argument always goes to CMake.
needs_configure() {
    local cache=$build_dir/CMakeCache.txt option name value line
    [ -f "$cache" ] && [ -f "$build_dir/build.ninja" ] || return 0
    grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" || return 0
    for option in "${options[@]}"; do
        case $option in
        -D?*=*) ;;
        *) return 0 ;;
        esac
        option=${option#-D}
        name=${option%%=*}
        value=${option#*=}
        name=${name%%:*} # -DNAME:TYPE=VALUE
        line=$(grep -m1 -E "^${name}:[A-Z]+=" "$cache") || return 0
        [ "${line#*=}" = "$value" ] || return 0
    done
    return 1
}

if needs_configure; then
    cmake -S . -B "$build_dir" -G Ninja "${options[@]}"
fi
cmake --build "$build_dir" -j"$(nproc)"
