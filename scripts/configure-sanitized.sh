#!/usr/bin/env bash
# Configures a sanitizer build folder with clang: configure-sanitized.sh address|thread DIR.
# Light optimisation and line tables only: the sanitized builds exist to run the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

flags="-O1 -g1"
cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
      -DBREVANE_SANITIZE="$1" -DBREVANE_BUILD_BENCHMARKS=OFF
