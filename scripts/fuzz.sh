#!/usr/bin/env bash
# Builds the fuzz targets in the clang address-sanitizer build folder (the "asan" preset, which
# scripts/test.sh also uses for the sanitized suites) and runs each with a fixed seed and a
# fixed number of inputs from a fresh copy of its corpus, so that every run tries the same
# inputs:
# - the state reader, from the stored state fixtures (BREVANE_FUZZ_RUNS, default 400000,
#   about a minute);
# - the whole processor (state, then blocks), from its committed corpus in
#   tests/fuzz/processor-corpus (BREVANE_PROCESSOR_FUZZ_RUNS, default 10000, about a minute).
# BREVANE_FUZZ_SECONDS caps each run's time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BREVANE_FUZZ_RUNS:-400000}
processor_runs=${BREVANE_PROCESSOR_FUZZ_RUNS:-10000}
seconds=${BREVANE_FUZZ_SECONDS:-300}
asan_dir=${BREVANE_ASAN_BUILD_DIR:-build-asan}
jobs=$(nproc)

bash scripts/configure-sanitized.sh address "$asan_dir"
cmake --build "$asan_dir" --parallel "$jobs" --target brevane-state-fuzzer brevane-processor-fuzzer

fresh_corpus()
{
    rm -rf "$1"
    mkdir -p "$1"
    cp "${@:2}" "$1/"
}

state_corpus="$asan_dir/state-corpus"
fresh_corpus "$state_corpus" tests/fixtures/*.bin
"$asan_dir/tests/brevane-state-fuzzer" \
    -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "$state_corpus"

processor_corpus="$asan_dir/processor-corpus"
fresh_corpus "$processor_corpus" tests/fuzz/processor-corpus/*
"$asan_dir/tests/brevane-processor-fuzzer" \
    -seed=1 -runs="$processor_runs" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=2048 -print_final_stats=1 "$processor_corpus"
