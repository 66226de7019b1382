#!/usr/bin/env bash
# Makes a version package from a build: a zip with the program folder's content at its top level
# (pelto beside its resources), named pelto-<version>.zip, and prints its path, version, size and MD5
# (the values the version answer of the server announces).
# Usage: scripts/make-package.sh [BUILD_DIR [OUT_DIR [VERSION]]]
# VERSION defaults to the build's built-in version; build a newer one with -DPELTO_APP_VERSION=a.b.c.d.
set -euo pipefail
build_dir=${1:-build}
out_dir=${2:-$build_dir/package}
builtin_version=$(sed -n 's/^PELTO_APP_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
version=${3:-$builtin_version}
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "not a version a.b.c.d: $version" >&2
    exit 1
fi
if [[ $version != "$builtin_version" ]]; then
    echo "note: the program inside is built as $builtin_version" >&2
fi

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake --install "$build_dir" --prefix "$staging" >/dev/null
program_dir=$staging/$builtin_version
# The marker is written by the deployment on the user's machine, last.
rm -f "$program_dir/deploy.s"

mkdir -p "$out_dir"
out=$(cd "$out_dir" && pwd)/pelto-$version.zip
rm -f "$out"
(cd "$program_dir" && zip -q -r -X "$out" .)
echo "package: $out"
echo "version: $version"
echo "size: $(stat -c %s "$out")"
echo "md5: $(md5sum "$out" | cut -d' ' -f1)"
