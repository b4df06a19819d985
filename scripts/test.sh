#!/usr/bin/env bash
# Installs what is missing, builds everything once (Release, Ninja) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=${BREVANE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)"

# The state reader under libFuzzer (clang, sanitizers), for a bounded time.
bash scripts/fuzz.sh

ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 900
