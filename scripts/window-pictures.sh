#!/usr/bin/env bash
# Saves pictures of the windows a new user meets outside the class (login, registration, settings,
# device checks, title bars, a newcomer's home page) with sample devices, for a person to look at.
# Builds the picture program in the test build (PELTO_BUILD_DIR, default build) and runs it under a
# virtual display unless one is set. PELTO_PICTURES_NIGHT=1 takes the students' night skin.
# Usage: scripts/window-pictures.sh [output folder, default window-pictures]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PELTO_BUILD_DIR:-build}
out=${1:-window-pictures}
cmake --build "$build_dir" --target pelto-windowpictures
program="$build_dir/bin/pelto-windowpictures"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$out"
fi
exec "$program" "$out"
