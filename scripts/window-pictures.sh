#!/usr/bin/env bash
# Saves pictures of the windows a new user meets outside the class (login, registration, settings,
# device checks, title bars, a newcomer's home page) with sample devices, for a person to look at.
# Builds the picture program in the test build (PELTO_BUILD_DIR, default build; configured here as
# scripts/test.sh does when it is missing or has no tests) and runs it under a virtual display
# unless one is set. PELTO_PICTURES_NIGHT=1 takes the students' night skin.
# Usage: scripts/window-pictures.sh [output folder, default window-pictures]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PELTO_BUILD_DIR:-build}
out=${1:-window-pictures}
scripts/install-deps.sh
# The picture program is a test program: a folder configured without tests (or none yet) is set up
# with them, the shipped configuration unless the folder already chose another.
if ! grep -qs '^PELTO_BUILD_TESTS:BOOL=ON' "$build_dir/CMakeCache.txt"; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} -DPELTO_BUILD_TESTS=ON \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${PELTO_TEST_CXX_FLAGS:--O2 -g1 -DNDEBUG}"
fi
cmake --build "$build_dir" --target pelto-windowpictures -j"$(nproc)"
program="$build_dir/bin/pelto-windowpictures"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$out"
fi
exec "$program" "$out"
