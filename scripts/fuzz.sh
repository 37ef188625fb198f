#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one on
# its seed corpus (tests/fuzz/corpus/<target>).
#
#   bash scripts/fuzz.sh                          short fixed number of runs each
#   bash scripts/fuzz.sh -max_total_time=600      any libFuzzer options instead;
#                                                 the corpus then grows in
#                                                 build-fuzz/corpus/<target>
#   FUZZ_TARGETS="fuzz_scramble" bash scripts/fuzz.sh ...   only some targets
#
# Inputs that break a target land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}

source scripts/ccache_args.sh

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIMWELL_FUZZ=ON -DBRIMWELL_WERROR=ON -DBRIMWELL_BUILD_BENCH=OFF "${ccache_args[@]}" >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers

# Runs per target for the short check: about ten seconds each on a busy
# two-core machine (the targets that write files are the slow ones).
declare -A short_runs=(
  [fuzz_creation_run]=3000
  [fuzz_read_lines]=5000
  [fuzz_host_paths]=30000
  [fuzz_collapse_backslashes]=50000
  [fuzz_scramble]=50000
)
targets=${FUZZ_TARGETS:-"${!short_runs[*]}"}
mkdir -p build-fuzz/findings
for t in $targets; do
  if [ $# -gt 0 ]; then
    corpus=$root/build-fuzz/corpus/$t
    mkdir -p "$corpus"
    options=("$@")
  else
    # A fresh scratch corpus: the committed seeds stay as they are.
    corpus=$(mktemp -d)
    options=(-runs="${short_runs[$t]}" -seed=1)
  fi
  echo "-- $t ${options[*]}"
  log=$root/build-fuzz/$t.log
  # Paths are absolute: the targets change their current directory.
  status=0
  "$root/build-fuzz/fuzz/$t" "${options[@]}" -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/findings/$t-" "$corpus" "$root/tests/fuzz/corpus/$t" \
    >"$log" 2>&1 || status=$?
  [ $# -gt 0 ] || rm -rf "$corpus"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "$t found a fault (exit $status); the input is in build-fuzz/findings/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
done
