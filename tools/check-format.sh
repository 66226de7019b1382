#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the repository's .clang-format, naming each file.
#   tools/check-format.sh [source tree]
# Fix with: git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
formatter=$(command -v clang-format-14 || command -v clang-format) || {
    echo "clang-format is not installed (scripts/install-deps.sh installs it)"
    exit 2
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
    mapfile -t files < <(find . -name '*.cpp' -o -name '*.h' -o -name '*.c' | grep -v '/build')
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" "$formatter" --dry-run -Werror 2>&1 \
    | grep -E '^[^ ]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u > /tmp/check-format.$$
bad=$(wc -l < /tmp/check-format.$$)
if [ "$bad" -gt 0 ]; then
    sed 's/^/not formatted: /' /tmp/check-format.$$
    echo "$bad file(s) differ from .clang-format"
    rm -f /tmp/check-format.$$
    exit 1
fi
rm -f /tmp/check-format.$$
echo "${#files[@]} files formatted as .clang-format says"
