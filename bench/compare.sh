#!/usr/bin/env bash
# Times Brimwell beside the tools a user would otherwise reach for, on the
# same data in the same run, and prints one line per figure: our median, the
# reference's median, their ratio and the target.
#
#   bench/compare.sh [runs]        (default 5 runs of each side per figure)
#
# The figures on a slow share (a FUSE file system, bench/slow_share.cpp, that
# adds 1 ms to every call) take 3 runs a side, or BRIMWELL_SHARE_RUNS: a
# one-call-at-a-time reference needs minutes there. They need /dev/fuse and
# root or fusermount3; without them they are skipped and said so.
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
  cmake --build "$build" -j2 --target brimwell_bench bare_mkdir slow_share brimwell >/dev/null
fi
bench=$PWD/$build/bench/brimwell_bench
bare=$PWD/$build/bench/bare_mkdir
slow_share=$PWD/$build/bench/slow_share
program_folder=$PWD/$build/bin
[[ -x $bench ]] || { echo "no $bench" >&2; exit 1; }
[[ -x $bare ]] || { echo "no $bare" >&2; exit 1; }

# A memory-backed folder when there is one: this machine's disk discards
# every freed block, and clearing 100,000 folders between runs there takes
# most of a minute. BRIMWELL_BENCH_TMPDIR chooses another place.
tmp_parent=${BRIMWELL_BENCH_TMPDIR:-}
if [[ -z $tmp_parent ]]; then
  tmp_parent=${TMPDIR:-/tmp}
  [[ -d /dev/shm && -w /dev/shm ]] && tmp_parent=/dev/shm
fi
tmp=$(mktemp -d -p "$tmp_parent")
# The share is mounted at C:\share, over $tmp/share-store.
share_pid=
unmount_share() {
  if awk -v m="$HOME/share" '$2 == m { found = 1 } END { exit !found }' /proc/self/mounts; then
    fusermount3 -u "$HOME/share" 2>/dev/null || umount -l "$HOME/share" 2>/dev/null || true
  fi
  if [[ -n $share_pid ]]; then
    kill "$share_pid" 2>/dev/null || true
    wait "$share_pid" 2>/dev/null || true
    share_pid=
  fi
}
# Never remove the temporary folder through a share still mounted in it.
trap 'unmount_share; rm -rf --one-file-system "$tmp"' EXIT
trap 'exit 130' INT TERM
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

# runs a side, figure name, target ratio, our times, reference times
report_of() {
  local n=$1 name=$2 target=$3 ours theirs
  ours=$(printf '%s\n' "${@:4:n}" | median)
  theirs=$(printf '%s\n' "${@:4+n:n}" | median)
  awk -v n="$name" -v o="$ours" -v t="$theirs" -v g="$target" 'BEGIN {
    r = o / t
    printf "%-44s ours %8.3f s  reference %8.3f s  ratio %5.2f  target <= %-4s %s\n",
           n, o, t, r, g, (r <= g ? "met" : "NOT MET")
  }'
}
report() { report_of "$runs" "$@"; }

first_field() { awk '{ print $1 }'; }

ref_mkdir() { xargs -d '\n' mkdir -p -- <"$tmp/folders.txt"; }
ref_bare() { "$bare" "$tmp/folders.txt" "$HOME"; }
clear_made() { rm -rf "$HOME/mk"; }
count_made() { find "$HOME/mk" -type d | wc -l; }

# Alternates our creation run and the same lists through a reference ($2,
# `xargs mkdir -p` unless given), filling ours and theirs; $1 runs before
# each side.
time_create() {
  local prepare=$1 ref=${2:-ref_mkdir} i side t
  ours=() theirs=()
  for ((i = 0; i <= runs; i++)); do
    for side in $(((i % 2)) && echo "ref ours" || echo "ours ref"); do
      "$prepare"
      if [[ $side == ours ]]; then
        t=$("$bench" create "$tmp/lists")
        ((i > 0)) && ours+=("$t")
      else
        t=$(timed "$ref")
        ((i > 0)) && theirs+=("$t")
      fi
    done
  done
}

echo "create 100,000 new folders ..." >&2
time_create clear_made
report "create 100,000 new folders" 1.0 "${ours[@]}" "${theirs[@]}"

echo "the same, beside one bare mkdir() a folder ..." >&2
# Each side is checked: a bare run that failed part way would look fast.
check_made() {
  clear_made
  if [[ $1 == ours ]]; then "$bench" create "$tmp/lists" >/dev/null; else ref_bare; fi
  [[ $(count_made) -eq 102051 ]] || { echo "wrong folders made by $1" >&2; exit 1; }
}
check_made ours
check_made bare
time_create clear_made ref_bare
report "100,000 new folders vs bare mkdir() each" 1.2 "${ours[@]}" "${theirs[@]}"

echo "the same lists when every folder exists ..." >&2
ref_mkdir
time_create true
[[ $(count_made) -eq 102051 ]] || { echo "wrong folders made" >&2; exit 1; }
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

# ---- on a slow share ------------------------------------------------------

share_runs=${BRIMWELL_SHARE_RUNS:-3}
share=$HOME/share store=$tmp/share-store

# Mounts the share, or sets why_not and fails.
why_not=
mount_share() {
  [[ -x $slow_share ]] || { why_not="no $slow_share"; return 1; }
  [[ -c /dev/fuse ]] || { why_not="no /dev/fuse"; return 1; }
  if [[ $(id -u) -ne 0 ]] && ! command -v fusermount3 >/dev/null; then
    why_not="not root and no fusermount3 (package fuse3)"
    return 1
  fi
  mkdir -p "$store" "$share"
  "$slow_share" -f -o delay_us=1000 "$store" "$share" </dev/null >/dev/null 2>"$tmp/share.log" &
  share_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    awk -v m="$share" '$2 == m { found = 1 } END { exit !found }' /proc/self/mounts && return 0
    kill -0 "$share_pid" 2>/dev/null || break
    sleep 0.05
  done
  why_not="the share did not mount: $(tr '\n' ' ' <"$tmp/share.log")"
  unmount_share
  return 1
}

# Folders below a name of the share's backing folder, itself included.
count_stored() { find "$store/$1" -type d | wc -l; }
# 5,000 lines below C:\share\<name>: 1 + 50 + 2,000 + 5,000 folders.
share_folders=7051
gen_share_lists() { "$bench" gen-create "$tmp/sl/$1" "$tmp/sl/$1.txt" "share\\$1" 1 5000; }
ref_share_mkdir() { xargs -d '\n' mkdir -p -- <"$tmp/sl/$1.txt"; }
ref_share_mkdir_parallel() { xargs -d '\n' -P 16 -n 64 mkdir -p -- <"$tmp/sl/$1.txt"; }

share_figures() {
  local i k side name t tree expected out
  local -a sides=(ours seq par)

  echo "create 5,000 new folders on the share ..." >&2
  # Every side of every run makes its folders below a name of its own, so no
  # name the kernel still holds from an earlier run can answer for the share;
  # the folders are cleared through the backing folder, outside the timing.
  ours=() seq=() par=()
  for ((i = 0; i < share_runs; i++)); do
    for ((k = 0; k < 3; k++)); do
      side=${sides[(i + k) % 3]}
      name=$side$i
      gen_share_lists "$name"
      case $side in
      ours) ours+=("$("$bench" create "$tmp/sl/$name")") ;;
      seq) seq+=("$(timed ref_share_mkdir "$name")") ;;
      par) par+=("$(timed ref_share_mkdir_parallel "$name")") ;;
      esac
      [[ $(count_stored "$name") -eq $share_folders ]] || {
        echo "wrong folders made on the share by $side" >&2
        exit 1
      }
      rm -rf "$store/$name"
    done
  done
  report_of "$share_runs" "share: 5,000 new folders vs xargs mkdir -p" 0.10 "${ours[@]}" "${seq[@]}"
  report_of "$share_runs" "share: 5,000 new folders vs xargs -P 16" 0.5 "${ours[@]}" "${par[@]}"

  echo "the same 5,000 folders on the share when all exist ..." >&2
  gen_share_lists ex
  ref_share_mkdir_parallel ex
  ours=() par=()
  for ((i = 0; i < share_runs; i++)); do
    for side in $(((i % 2)) && echo "par ours" || echo "ours par"); do
      if [[ $side == ours ]]; then
        ours+=("$("$bench" create "$tmp/sl/ex")")
      else
        par+=("$(timed ref_share_mkdir_parallel ex)")
      fi
      [[ $(count_stored ex) -eq $share_folders ]] || { echo "folders changed on the share" >&2; exit 1; }
    done
  done
  report_of "$share_runs" "share: all 5,000 exist vs xargs -P 16" 0.5 "${ours[@]}" "${par[@]}"
  rm -rf "$store/ex"

  echo "add all txt files of 2,005 folders on the share ..." >&2
  # Made in the backing folder: only the reading goes through the share.
  "$bench" gen-tree "$store/tree" 5 20 19
  tree=$share/tree
  expected=$(find "$store/tree" -type f -iname '*.txt' | wc -l)
  ours=() theirs=()
  for ((i = 0; i < share_runs; i++)); do
    for side in $(((i % 2)) && echo "ref ours" || echo "ours ref"); do
      if [[ $side == ours ]]; then
        out=$("$bench" addall "$tree" txt)
        [[ ${out#* } == "$expected" ]] || { echo "added ${out#* }, find lists $expected" >&2; exit 1; }
        ours+=("$(first_field <<<"$out")")
      else
        theirs+=("$(timed find "$tree" -type f -iname '*.txt')")
      fi
    done
  done
  report_of "$share_runs" "share: add all txt of 2,005 folders" 0.25 "${ours[@]}" "${theirs[@]}"
}

echo "mounting the slow share ..." >&2
if mount_share; then
  share_figures
  unmount_share
else
  echo "share figures skipped: $why_not"
fi
