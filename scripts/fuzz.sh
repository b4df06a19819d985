#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each with a fixed seed and a fixed number of
# inputs, so that every run tries the same inputs:
# - the state reader, from the stored state fixtures (BREVANE_FUZZ_RUNS, default 400000,
#   about a minute);
# - the whole processor (state, then blocks), from its committed corpus in
#   tests/fuzz/processor-corpus (BREVANE_PROCESSOR_FUZZ_RUNS, default 10000, about a minute).
#   It builds in the address-sanitizer build folder, which scripts/test.sh also uses for the
#   sanitized suites.
# BREVANE_FUZZ_SECONDS caps each run's time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BREVANE_FUZZ_RUNS:-400000}
processor_runs=${BREVANE_PROCESSOR_FUZZ_RUNS:-10000}
seconds=${BREVANE_FUZZ_SECONDS:-300}
build_dir=${BREVANE_FUZZ_BUILD_DIR:-build-fuzz}
asan_dir=${BREVANE_ASAN_BUILD_DIR:-build-asan}
jobs=$(nproc)

cmake -S tests/fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build_dir" --parallel "$jobs"

corpus="$build_dir/corpus"
mkdir -p "$corpus"
cp tests/fixtures/*.bin "$corpus/"

"$build_dir/brevane-state-fuzzer_artefacts/RelWithDebInfo/brevane-state-fuzzer" \
    -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "$corpus"

bash scripts/configure-sanitized.sh address "$asan_dir"
cmake --build "$asan_dir" --parallel "$jobs" --target brevane-processor-fuzzer

processor_corpus="$asan_dir/processor-corpus"
rm -rf "$processor_corpus"
mkdir -p "$processor_corpus"
cp tests/fuzz/processor-corpus/* "$processor_corpus/"

"$asan_dir/tests/brevane-processor-fuzzer" \
    -seed=1 -runs="$processor_runs" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=2048 -print_final_stats=1 "$processor_corpus"
