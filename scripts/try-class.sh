#!/usr/bin/env bash
# Opens a class with two members side by side against the local servers: the teacher's develop
# client (built into build-dev-teacher) and the student's (build-dev, by scripts/run.sh), both in
# sample lesson 50001. Sign in as olsen / pelto-olsen-1 in one window and as Mia (15500000001 /
# pelto-mia-1) in the other. PELTO_LIVE_MEDIA=1 adds real audio and video; other settings of
# scripts/run.sh apply as well.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "no display: run it on a desktop, or with a virtual one: xvfb-run -a scripts/try-class.sh" >&2
    exit 1
fi
scripts/install-deps.sh
teacher_build=${PELTO_TEACHER_BUILD_DIR:-build-dev-teacher}
PELTO_BUILD_DIR=$teacher_build scripts/build.sh -DPELTO_ENV=develop -DPELTO_BUILD_TESTS=OFF \
    -DPELTO_ROLE=teacher -DPELTO_AGORA_APP_ID=00000000000000000000000000000001
# Each login window gets a spot of its own, the student's at the left of the screen and the teacher's at
# the right, instead of both opening centred on one another.
PELTO_OPEN_CLASS=${PELTO_OPEN_CLASS:-50001} PELTO_SECOND_CLIENT=$teacher_build \
    PELTO_CLIENT_GEOMETRY=${PELTO_CLIENT_GEOMETRY:-+60+60} PELTO_SECOND_CLIENT_GEOMETRY=${PELTO_SECOND_CLIENT_GEOMETRY:--60+60} \
    exec scripts/run.sh "$@"
