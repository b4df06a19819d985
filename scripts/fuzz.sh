#!/usr/bin/env bash
# Builds the state-reader fuzz target with clang and runs it for a bounded time
# (BREVANE_FUZZ_SECONDS, default 60), starting from the stored state fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${BREVANE_FUZZ_SECONDS:-60}
build_dir=${BREVANE_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S tests/fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build_dir" --parallel "$(nproc)"

corpus="$build_dir/corpus"
mkdir -p "$corpus"
cp tests/fixtures/*.bin "$corpus/"

"$build_dir/brevane-state-fuzzer_artefacts/RelWithDebInfo/brevane-state-fuzzer" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "$corpus"
