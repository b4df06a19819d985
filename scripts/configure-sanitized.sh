#!/usr/bin/env bash
# Configures a sanitizer build folder with clang: configure-sanitized.sh address|thread DIR.
# The settings are the "asan" and "tsan" presets in CMakePresets.json (light optimisation and
# line tables only: the sanitized builds exist to run the tests); DIR replaces the preset's
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."

case "$1" in
    address) preset=asan ;;
    thread) preset=tsan ;;
    *) echo "usage: configure-sanitized.sh address|thread DIR" >&2; exit 2 ;;
esac
cmake --preset "$preset" -B "$2"
