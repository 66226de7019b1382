#!/usr/bin/env bash
# Configures and builds into ./build (or $PELTO_BUILD_DIR) with Ninja on all cores.
# Extra arguments go to CMake, e.g. -DPELTO_ENV=develop.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PELTO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build_dir" -j"$(nproc)"
