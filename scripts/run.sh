#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the compressor benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=${BREVANE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)"
"$build_dir/bench/brevane-bench"
