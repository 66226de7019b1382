#!/usr/bin/env bash
# Installs what is needed, builds and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${PELTO_BUILD_DIR:-build}
PELTO_BUILD_DIR=$build_dir scripts/build.sh "$@"
exec "$build_dir/bin/pelto"
