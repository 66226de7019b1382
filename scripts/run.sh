#!/usr/bin/env bash
# Installs what is needed, builds a develop build, starts the local API server and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${PELTO_BUILD_DIR:-build}
PELTO_BUILD_DIR=$build_dir scripts/build.sh -DPELTO_ENV=develop "$@"
# The develop build talks to the local API server (scripts/dev-servers.sh writes its dev_config.ini).
scripts/dev-servers.sh start "$build_dir"
trap 'scripts/dev-servers.sh stop "$build_dir"' EXIT
"$build_dir/bin/pelto"
