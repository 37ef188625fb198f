#!/usr/bin/env bash
# Builds Brimwell and runs every test: once as built, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the code that
# runs on several threads under ThreadSanitizer, then a short run of every
# fuzz target (clang). Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test

echo "== include and format checks =="
bash scripts/check_sources.sh

jobs=2
common=(-G Ninja -DBRIMWELL_WERROR=ON -DBRIMWELL_BUILD_BENCH=ON)

echo "== build =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${common[@]}" >/dev/null
cmake --build build -j"$jobs"

echo "== build with sanitizers =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIMWELL_SANITIZE=ON -DBRIMWELL_FUZZ=OFF \
  -DBRIMWELL_BUILD_BENCH=OFF -G Ninja -DBRIMWELL_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== tests under sanitizers =="
ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== threaded tests under ThreadSanitizer =="
# Only what runs calls on worker threads, so the stage stays short.
threaded=(platform_tst_ordered_calls core_tst_parallel_creation core_tst_creation_run
  inputlist_tst_add_folder inputlist_tst_adding)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRIMWELL_TSAN=ON -DBRIMWELL_FUZZ=OFF \
  -DBRIMWELL_BUILD_BENCH=OFF -G Ninja -DBRIMWELL_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target "${threaded[@]}"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R "^($(IFS='|'; echo "${threaded[*]}"))(_as_user)?\$"

echo "== fuzzing (short runs) =="
fuzz_start=$SECONDS
bash scripts/fuzz.sh
echo "fuzzing took $((SECONDS - fuzz_start)) s"

echo "== tests =="
ctest --test-dir build --output-on-failure -j"$jobs"
bash scripts/check_package.sh build
