#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks) in build-run and starts
# it; the test command's build folders stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
source scripts/ccache_args.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMWELL_BUILD_TESTS=OFF \
  -DBRIMWELL_BUILD_BENCH=OFF -DBRIMWELL_FUZZ=OFF "${ccache_args[@]}" >/dev/null
cmake --build build-run -j2 --target brimwell
exec ./build-run/bin/brimwell "$@"
