#!/usr/bin/env bash
# Installs what is missing, builds everything once (the "release" preset: Release, Ninja) and
# runs every test, the Debian package's among them; then, in the clang address-sanitizer build
# folder (the "asan" preset), the two fuzz targets and the library and processor suites under
# AddressSanitizer with UndefinedBehaviorSanitizer; last the concurrency test under
# ThreadSanitizer (the "tsan" preset). Three build folders in all.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
build_dir=${BREVANE_BUILD_DIR:-build}
asan_dir=${BREVANE_ASAN_BUILD_DIR:-build-asan}
tsan_dir=${BREVANE_TSAN_BUILD_DIR:-build-tsan}

# The project's own code builds without a warning; here any new one is an error.
cmake --preset release -B "$build_dir" -DBREVANE_WERROR=ON
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 900

# The state reader and the whole processor under libFuzzer, for a bounded number of inputs.
# This also configures the address-sanitizer build used below.
BREVANE_ASAN_BUILD_DIR="$asan_dir" bash scripts/fuzz.sh

cmake --build "$asan_dir" --parallel "$jobs" --target brevane-dsp-tests brevane-plugin-tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$asan_dir/tests/brevane-dsp-tests"
"$asan_dir/tests/brevane-plugin-tests"

bash scripts/configure-sanitized.sh thread "$tsan_dir"
cmake --build "$tsan_dir" --parallel "$jobs" --target brevane-thread-tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$tsan_dir/tests/brevane-thread-tests"
