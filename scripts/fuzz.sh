#!/usr/bin/env bash
# Builds the state-reader fuzz target with clang and runs it from the stored state fixtures:
# a fixed seed and a fixed number of inputs (BREVANE_FUZZ_RUNS, default 400000, about a
# minute), so that every run tries the same inputs; BREVANE_FUZZ_SECONDS caps the time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BREVANE_FUZZ_RUNS:-400000}
seconds=${BREVANE_FUZZ_SECONDS:-300}
build_dir=${BREVANE_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S tests/fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build_dir" --parallel "$(nproc)"

corpus="$build_dir/corpus"
mkdir -p "$corpus"
cp tests/fixtures/*.bin "$corpus/"

"$build_dir/brevane-state-fuzzer_artefacts/RelWithDebInfo/brevane-state-fuzzer" \
    -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "$corpus"
