#!/usr/bin/env bash
# Builds Brimwell and runs every test, the quickest verdict first: the tests
# as built, with the end-to-end test and the package checks; then every test
# once more under AddressSanitizer and UndefinedBehaviorSanitizer; the tests
# labelled `threaded` (tests/CMakeLists.txt) under ThreadSanitizer; then a
# short run of every fuzz target (clang). Warnings are errors. ccache is used
# when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
source scripts/ccache_args.sh

jobs=2
common=(-G Ninja -DBRIMWELL_WERROR=ON "${ccache_args[@]}")
stage() { echo "== $* (at $SECONDS s) =="; }

stage "include and format checks"
bash scripts/check_sources.sh

stage "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMWELL_BUILD_BENCH=ON \
  -DBRIMWELL_FUZZ=OFF "${common[@]}" >/dev/null
cmake --build build -j"$jobs"

stage "tests"
ctest --test-dir build --output-on-failure -j"$jobs"
bash scripts/check_package.sh build

stage "build with sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIMWELL_SANITIZE=ON -DBRIMWELL_FUZZ=OFF \
  -DBRIMWELL_BUILD_BENCH=OFF "${common[@]}" >/dev/null
cmake --build build-asan -j"$jobs"

stage "tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "threaded tests under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRIMWELL_TSAN=ON -DBRIMWELL_FUZZ=OFF \
  -DBRIMWELL_BUILD_BENCH=OFF "${common[@]}" >/dev/null
cmake --build build-tsan -j"$jobs" --target threaded_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threaded

stage "fuzzing (short runs)"
bash scripts/fuzz.sh
stage "all passed"
