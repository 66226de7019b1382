#!/bin/sh
# Stand-in full installer served by the local API server: it installs nothing and only records,
# beside itself, that it ran.
echo "installer ran $(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"$(dirname "$0")/installer-ran.txt"
