#!/usr/bin/env bash
# Times Brimwell beside the tools a user would otherwise reach for, on the
# same data in the same run, and prints one line per figure: our median, the
# reference's median, their ratio and the target.
#
#   bench/compare.sh [runs]        (default 5 runs of each side per figure)
#
# Builds a Release copy in build-bench/ unless BRIMWELL_BENCH_BUILD names a
# build folder that already holds bench/brimwell_bench. The data lives in a
# temporary folder that is removed afterwards; HOME points there, so drive
# C: and the settings are the benchmark's own. The two sides of a figure
# alternate, and which goes first alternates too, so that a busy moment of a
# shared machine falls on both.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

build=${BRIMWELL_BENCH_BUILD:-build-bench}
if [[ -z ${BRIMWELL_BENCH_BUILD:-} ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIMWELL_BUILD_BENCH=ON \
    -DBRIMWELL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target brimwell_bench brimwell >/dev/null
fi
bench=$PWD/$build/bench/brimwell_bench
program_folder=$PWD/$build/bin
[[ -x $bench ]] || { echo "no $bench" >&2; exit 1; }

# A memory-backed folder when there is one: this machine's disk discards
# every freed block, and clearing 100,000 folders between runs there takes
# most of a minute. BRIMWELL_BENCH_TMPDIR chooses another place.
tmp_parent=${BRIMWELL_BENCH_TMPDIR:-}
if [[ -z $tmp_parent ]]; then
  tmp_parent=${TMPDIR:-/tmp}
  [[ -d /dev/shm && -w /dev/shm ]] && tmp_parent=/dev/shm
fi
tmp=$(mktemp -d -p "$tmp_parent")
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/xdg
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

echo "generating data in $tmp ..." >&2
"$bench" gen-create "$tmp/lists" "$tmp/folders.txt"
"$bench" gen-bigfile "$tmp/big.txt"
"$bench" gen-tree "$tmp/tree"

# Wall-clock seconds of one command.
timed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# figure name, target ratio, our times, reference times
report() {
  local name=$1 target=$2 ours theirs
  ours=$(printf '%s\n' "${@:3:runs}" | median)
  theirs=$(printf '%s\n' "${@:3+runs:runs}" | median)
  awk -v n="$name" -v o="$ours" -v t="$theirs" -v g="$target" 'BEGIN {
    r = o / t
    printf "%-44s ours %8.3f s  reference %8.3f s  ratio %5.2f  target <= %-4s %s\n",
           n, o, t, r, g, (r <= g ? "met" : "NOT MET")
  }'
}

first_field() { awk '{ print $1 }'; }

ref_mkdir() { xargs -d '\n' mkdir -p -- <"$tmp/folders.txt"; }
clear_made() { rm -rf "$HOME/mk"; }

# Alternates our creation run and the same lists through `xargs mkdir -p`,
# filling ours and theirs; $1 runs before each side.
time_create() {
  local prepare=$1 i side t
  ours=() theirs=()
  for ((i = 0; i <= runs; i++)); do
    for side in $(((i % 2)) && echo "ref ours" || echo "ours ref"); do
      "$prepare"
      if [[ $side == ours ]]; then
        t=$("$bench" create "$tmp/lists")
        ((i > 0)) && ours+=("$t")
      else
        t=$(timed ref_mkdir)
        ((i > 0)) && theirs+=("$t")
      fi
    done
  done
}

echo "create 100,000 new folders ..." >&2
time_create clear_made
report "create 100,000 new folders" 1.0 "${ours[@]}" "${theirs[@]}"

echo "the same lists when every folder exists ..." >&2
ref_mkdir
time_create true
[[ $(find "$HOME/mk" -type d | wc -l) -eq 102051 ]] || { echo "wrong folders made" >&2; exit 1; }
report "create when all 100,000 exist" 0.6 "${ours[@]}" "${theirs[@]}"
clear_made

echo "read a list file of 1,000,000 lines ..." >&2
ours=() theirs=()
for ((i = 0; i <= runs; i++)); do
  out=$("$bench" read "$tmp/big.txt")
  [[ ${out#* } == 1000000 ]] || { echo "read gave $out" >&2; exit 1; }
  t=$(timed wc -l "$tmp/big.txt")
  ((i > 0)) && ours+=("$(first_field <<<"$out")") theirs+=("$t")
done
report "read 1,000,000 lines (50 MB)" 5 "${ours[@]}" "${theirs[@]}"

echo "add all txt files of 20,000 folders ..." >&2
expected=$(find "$tmp/tree" -type f -iname '*.txt' | wc -l)
ours=() theirs=()
for ((i = 0; i <= runs; i++)); do
  t=$(timed find "$tmp/tree" -type f -iname '*.txt')
  out=$("$bench" addall "$tmp/tree" txt)
  [[ ${out#* } == "$expected" ]] || { echo "added ${out#* }, find lists $expected" >&2; exit 1; }
  ((i > 0)) && ours+=("$(first_field <<<"$out")") theirs+=("$t")
done
report "add all txt of 20,000 folders, 100,000 files" 1.5 "${ours[@]}" "${theirs[@]}"

echo "one line of 1 MB of backslashes, then 1,500 levels ..." >&2
# Parent creation must stay linear in the line's length.
mkdir -p "$tmp/deep"
{
  printf 'C:\\deep'
  head -c 1048576 /dev/zero | tr '\0' '\\'
  for ((i = 0; i < 1500; i++)); do printf 'a\\'; done
  printf '\r\n'
} >"$tmp/deep/line.txt"
times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$HOME/deep"
  times+=("$("$bench" create "$tmp/deep")")
  [[ $(find "$HOME/deep" -type d | wc -l) -eq 1501 ]] || { echo "wrong deep folders made" >&2; exit 1; }
done
t=$(printf '%s\n' "${times[@]}" | median)
awk -v t="$t" 'BEGIN {
  printf "%-44s ours %8.3f s  target < 1 s %s\n", "one 1 MB line of 1,500 levels", t, (t < 1 ? "met" : "NOT MET")
}'
rm -rf "$HOME/deep"

echo "append 1,000,000 entries with the view shown ..." >&2
times=() bytes=()
for ((i = 0; i < runs; i++)); do
  read -r t b < <("$bench" listview 1000000)
  times+=("$t") bytes+=("$b")
done
t=$(printf '%s\n' "${times[@]}" | median)
b=$(printf '%s\n' "${bytes[@]}" | median)
awk -v t="$t" -v b="$b" 'BEGIN {
  printf "%-44s ours %8.3f s  target < 1 s %s; %.0f bytes/entry beyond the strings, target < 150 %s\n",
         "append 1,000,000 entries, select the last", t, (t < 1 ? "met" : "NOT MET"),
         b, (b < 150 ? "met" : "NOT MET")
}'

echo "start-up ..." >&2
"$bench" startup "$EPOCHREALTIME" "$program_folder" >/dev/null # the first start records the samples
times=()
for ((i = 0; i < runs; i++)); do
  times+=("$("$bench" startup "$EPOCHREALTIME" "$program_folder")")
done
t=$(printf '%s\n' "${times[@]}" | median)
awk -v t="$t" 'BEGIN {
  printf "%-44s ours %8.3f s  target < 0.3 s %s\n", "start-up until the window is shown", t,
         (t < 0.3 ? "met" : "NOT MET")
}'
