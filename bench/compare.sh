#!/usr/bin/env bash
# Times Brimwell beside the tools a user would otherwise reach for and beside
# the bare references (bench/bare_*.cpp: the least work the program's rules
# need, the limit), on the same data in the same run, and prints one line per
# figure: our median, the reference's median, their ratio and the target. A
# peer that does less work than the rules need (`wc -l` decodes nothing,
# `find` tests no attributes) is shown beside us without a target; the
# targets are against the limits. Then each local figure at three sizes: its
# time may grow at most 11 times for each 10 times the work.
#
#   bench/compare.sh [runs]        (default 5 runs of each side per figure;
#                                  five times as many against a limit or
#                                  against the program itself)
#
# The figures on a real network file system, sshfs to an sshd of our own on
# 127.0.0.1 (packages openssh-server and sshfs), take BRIMWELL_SHARE_RUNS
# runs too; without sshd, sshfs or /dev/fuse they are skipped and said so.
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
  cmake --build "$build" -j2 --target brimwell_bench bare_mkdir bare_rmdir bare_exists bare_read bare_walk \
    slow_share brimwell >/dev/null
fi
bench=$PWD/$build/bench/brimwell_bench
bare=$PWD/$build/bench/bare_mkdir
bare_rmdir=$PWD/$build/bench/bare_rmdir
bare_exists=$PWD/$build/bench/bare_exists
bare_read=$PWD/$build/bench/bare_read
bare_walk=$PWD/$build/bench/bare_walk
slow_share=$PWD/$build/bench/slow_share
program_folder=$PWD/$build/bin
for tool in "$bench" "$bare" "$bare_rmdir" "$bare_exists" "$bare_read" "$bare_walk"; do
  [[ -x $tool ]] || { echo "no $tool" >&2; exit 1; }
done
script_start=$EPOCHREALTIME

# A memory-backed folder when there is one: this machine's disk discards
# every freed block, and clearing 100,000 folders between runs there takes
# most of a minute. BRIMWELL_BENCH_TMPDIR chooses another place.
tmp_parent=${BRIMWELL_BENCH_TMPDIR:-}
if [[ -z $tmp_parent ]]; then
  tmp_parent=${TMPDIR:-/tmp}
  [[ -d /dev/shm && -w /dev/shm ]] && tmp_parent=/dev/shm
fi
tmp=$(mktemp -d -p "$tmp_parent")

is_mounted() { awk -v m="$1" '$2 == m { found = 1 } END { exit !found }' /proc/self/mounts; }

# The slow share is mounted at C:\share, over $tmp/share-store.
share_pid=
unmount_share() {
  if is_mounted "$HOME/share"; then
    fusermount3 -u "$HOME/share" 2>/dev/null || umount -l "$HOME/share" 2>/dev/null || true
  fi
  if [[ -n $share_pid ]]; then
    kill "$share_pid" 2>/dev/null || true
    wait "$share_pid" 2>/dev/null || true
    share_pid=
  fi
}

# sshfs is mounted at C:\ssh, over $tmp/ssh-store, served by an sshd whose
# keys, configuration and pid live in $tmp/sshd.
sshd_pid='' sshfs_pid='' made_privsep=''
stop_ssh() {
  if is_mounted "$HOME/ssh"; then
    fusermount3 -u "$HOME/ssh" 2>/dev/null || umount -l "$HOME/ssh" 2>/dev/null || true
  fi
  if [[ -n $sshfs_pid ]]; then
    kill "$sshfs_pid" 2>/dev/null || true
    wait "$sshfs_pid" 2>/dev/null || true
    sshfs_pid=
  fi
  if [[ -n $sshd_pid ]]; then
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    sshd_pid=
  fi
  if [[ -n $made_privsep ]]; then
    rmdir "$made_privsep" 2>/dev/null || true
    made_privsep=
  fi
  rm -rf "$tmp/sshd"
}

# Never remove the temporary folder through a file system still mounted in it.
trap 'unmount_share; stop_ssh; rm -rf --one-file-system "$tmp"' EXIT
trap 'exit 130' INT TERM HUP
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/xdg
export XDG_STATE_HOME=$tmp/state
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

echo "generating data in $tmp ..." >&2
"$bench" gen-create "$tmp/lists" "$tmp/folders.txt"
"$bench" gen-siblings "$tmp/siblings" "$tmp/sibling-folders.txt"
"$bench" gen-bigfile "$tmp/big.txt"
"$bench" gen-tree "$tmp/tree"

# Wall-clock seconds of one command.
timed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median_of() { printf '%s\n' "$@" | median; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Every NOT MET, so that the end can say how many there were.
missed=0
# A figure against the limit (a bare reference, the same work) or against
# the program itself takes five times the runs: its target lies within a
# quarter of parity, and on a shared machine one run of the same work can
# take half as long again as the next, so that the median of fewer runs
# moves by more than that margin.
parity_runs=$((5 * runs))

# runs a side, figure name, target ratio ("peer": shown, no target), our
# times, reference times
report_of() {
  local n=$1 name=$2 target=$3 ours theirs line
  ours=$(printf '%s\n' "${@:4:n}" | median)
  theirs=$(printf '%s\n' "${@:4+n:n}" | median)
  line=$(awk -v n="$name" -v o="$ours" -v t="$theirs" -v g="$target" 'BEGIN {
    r = o / t
    if (g == "peer")
      printf "%-48s ours %8.3f s  reference %8.3f s  ratio %5.2f  (a peer, no target)\n", n, o, t, r
    else
      printf "%-48s ours %8.3f s  reference %8.3f s  ratio %5.2f  target <= %-4s %s\n",
             n, o, t, r, g, (r <= g ? "met" : "NOT MET")
  }')
  echo "$line"
  [[ $line != *"NOT MET"* ]] || missed=$((missed + 1))
}
report() { report_of "$runs" "$@"; }
# A figure's line that carries its own verdict.
say_line() {
  echo "$1"
  [[ $1 != *"NOT MET"* ]] || missed=$((missed + 1))
}

# The same for a figure whose target is a few hundredths from parity: the
# median of the ratios of the pairs, each pair run back to back, instead of
# the ratio of the two medians. A shared machine drifts between busy and
# idle for seconds at a time; within a pair both sides meet the same drift,
# so a few hundredths stand out of it, where the medians of the two sides
# move by more than that. Takes paired_runs pairs.
paired_runs=$((20 * runs))
# Without a target, the line only shows the figure.
report_paired() {
  local name=$1 target=${2:-} ratio line
  ratio=$(paste <(printf '%s\n' "${ours[@]}") <(printf '%s\n' "${theirs[@]}") |
    awk '{ printf "%.6f\n", $1 / $2 }' | median)
  line=$(awk -v n="$name" -v o="$(median_of "${ours[@]}")" -v t="$(median_of "${theirs[@]}")" \
    -v r="$ratio" -v g="$target" 'BEGIN {
    printf "%-48s ours %8.3f s  reference %8.3f s  ratio %5.2f  ", n, o, t, r
    if (g == "") print "(no target)"
    else printf "target <= %-4s %s\n", g, (r <= g ? "met" : "NOT MET")
  }')
  say_line "$line"
}

first_field() { awk '{ print $1 }'; }
second_field() { awk '{ print $2 }'; }

# One side of a figure: runs the command, checks that its output's second
# field (what it counted) is `expected` and prints its first (its time).
counted() {
  local expected=$1 out
  shift
  out=$("$@") || { echo "$1 failed" >&2; exit 1; }
  [[ $(second_field <<<"$out") == "$expected" ]] || {
    echo "$* counted $(second_field <<<"$out"), expected $expected" >&2
    exit 1
  }
  first_field <<<"$out"
}

# Runs two sides a number of times, alternating which goes first, after
# `prepare` each time; a first round warms up and is not kept (unless warmup
# is 0). Fills ours and theirs. Each side is a command that prints its time.
warmup=1
time_pair() {
  local n=$1 prepare=$2 our_side=$3 their_side=$4 i side t
  ours=() theirs=()
  for ((i = 1 - warmup; i <= n; i++)); do
    for side in $( ((i % 2)) && echo "ref ours" || echo "ours ref"); do
      "$prepare"
      if [[ $side == ours ]]; then
        t=$("$our_side")
        ((i > 0)) && ours+=("$t")
      else
        t=$("$their_side")
        ((i > 0)) && theirs+=("$t")
      fi
    done
  done
}

# ---- creating folders ------------------------------------------------------

clear_made() { rm -rf "$HOME/mk"; }
count_made() { find "$HOME/mk" -type d | wc -l; }
# 100,000 lines: the folders, their 2,050 parents and C:\mk.
made_folders=102051
ours_create() { "$bench" create "$tmp/lists"; }
ref_mkdir() { timed xargs -d '\n' mkdir -p -- <"$tmp/folders.txt"; }
ref_bare() { counted "$made_folders" "$bare" "$tmp/folders.txt" "$HOME"; }
ref_exists() { counted 100000 "$bare_exists" "$tmp/folders.txt"; }

echo "create 100,000 new folders ..." >&2
time_pair "$runs" clear_made ours_create ref_mkdir
report "create 100,000 new folders" 1.0 "${ours[@]}" "${theirs[@]}"

echo "the same, beside one bare mkdir() a folder ..." >&2
# Each side is checked: a bare run that failed part way would look fast.
clear_made
ours_create >/dev/null
[[ $(count_made) -eq $made_folders ]] || { echo "wrong folders made by ours" >&2; exit 1; }
time_pair "$parity_runs" clear_made ours_create ref_bare
report_of "$parity_runs" "100,000 new folders vs bare_mkdir" 1.1 "${ours[@]}" "${theirs[@]}"

echo "the same lists when every folder exists ..." >&2
clear_made
ref_mkdir >/dev/null
time_pair "$runs" true ours_create ref_mkdir
[[ $(count_made) -eq $made_folders ]] || { echo "wrong folders made" >&2; exit 1; }
report "create when all 100,000 exist vs xargs mkdir -p" 0.6 "${ours[@]}" "${theirs[@]}"
time_pair "$parity_runs" true ours_create ref_exists
report_of "$parity_runs" "create when all 100,000 exist vs bare_exists" 1.2 "${ours[@]}" "${theirs[@]}"
clear_made

# ---- undoing a run ---------------------------------------------------------

# The run as the program runs it records every folder it makes; the run
# timed above does not.
ours_create_journaled() { "$bench" create-journaled "$tmp/lists"; }
echo "the 100,000-folder run with its journal and without ..." >&2
time_pair "$paired_runs" clear_made ours_create_journaled ours_create
report_paired "100,000 new folders, journaled vs not" 1.03

# The same on lists written by hand: a thousand folders to a parent, one
# after another. The run is faster there (100 parents to make, not 2,050)
# and the journal's work a folder is the same, so its share is larger.
# The target above is the benchmark's; this row only shows the other shape.
ours_siblings_journaled() { "$bench" create-journaled "$tmp/siblings"; }
ours_siblings() { "$bench" create "$tmp/siblings"; }
echo "the same with a thousand folders to a parent ..." >&2
time_pair "$paired_runs" clear_made ours_siblings_journaled ours_siblings
report_paired "100,000 new folders in 100 parents, journaled"

# The run as the window runs it: its progress hook after every folder,
# window events run every 40 ms and the progress window's line drawn every
# 100 ms (open at once here, not after half a second, which this run barely
# lasts).
ours_create_progress() { "$bench" create-progress "$tmp/lists"; }
echo "the 100,000-folder run with its progress window and without ..." >&2
time_pair "$paired_runs" clear_made ours_create_progress ours_create
report_paired "100,000 new folders, progress window vs none" 1.03

# Both sides take away the same folders: those a journaled run just made.
made_by_journaled_run() {
  clear_made
  "$bench" create-journaled "$tmp/lists" >/dev/null
}
ours_undo() { counted "$made_folders" "$bench" undo; }
ref_rmdir() { counted "$made_folders" "$bare_rmdir" "$tmp/folders.txt" "$HOME"; }
echo "undo of the 100,000-folder run, beside one bare rmdir() a folder ..." >&2
time_pair "$parity_runs" made_by_journaled_run ours_undo ref_rmdir
[[ ! -e $HOME/mk ]] || { echo "the undo left folders" >&2; exit 1; }
report_of "$parity_runs" "undo 100,000 folders vs bare_rmdir" 1.2 "${ours[@]}" "${theirs[@]}"
clear_made

# ---- reading a list file ---------------------------------------------------

# Checks that the program's reader and bare_read give the same lines, every
# character (a hash of them), before either is timed.
check_read() {
  local file=$1 lines=$2 a b
  a=$("$bench" read "$file" | cut -d' ' -f2-)
  b=$("$bare_read" "$file" | cut -d' ' -f2-)
  [[ $a == "$b" && ${a%% *} == "$lines" ]] || {
    echo "read $file: ours gives $a, bare_read $b, expected $lines lines" >&2
    exit 1
  }
}
read_file=$tmp/big.txt read_lines=1000000
ours_read() { counted "$read_lines" "$bench" read "$read_file"; }
ref_wc() { timed wc -l "$tmp/big.txt"; }
ref_read() { counted "$read_lines" "$bare_read" "$read_file"; }

echo "read a list file of 1,000,000 lines ..." >&2
check_read "$tmp/big.txt" 1000000
time_pair "$runs" true ours_read ref_wc
report "read 1,000,000 lines (50 MB) vs wc -l" peer "${ours[@]}" "${theirs[@]}"
time_pair "$parity_runs" true ours_read ref_read
report_of "$parity_runs" "read 1,000,000 lines (50 MB) vs bare_read" 1.5 "${ours[@]}" "${theirs[@]}"

# ---- the memory a run holds ---------------------------------------------------

# The run reads every list file, and so holds every line, before it creates
# anything. The lists: 10,000,000 short lines (C:\m\0 ...) and after them a
# list whose first line fails the test, so that every line of the first is
# held and nothing is created. The fixed amount is the peak of the same run
# over an empty list. brimwell_bench prints seconds, lines read, peak KiB
# and the lists' bytes.
hold_figure() {
  local fixed out
  "$bench" gen-hold "$tmp/hold-empty" 0
  "$bench" gen-hold "$tmp/hold" 10000000
  fixed=$("$bench" hold "$tmp/hold-empty" | awk '{ print $3 }')
  out=$("$bench" hold "$tmp/hold")
  rm -rf "$tmp/hold" "$tmp/hold-empty"
  [[ $(second_field <<<"$out") == 10000001 ]] || { echo "hold read: $out" >&2; exit 1; }
  say_line "$(awk -v f="$fixed" -v o="$out" 'BEGIN {
    split(o, v, " "); peak = v[3]; bytes = v[4]
    r = (peak - f) * 1024 / bytes
    printf "%-48s peak %6.0f MB, lists %4.0f MB, fixed %3.0f MB: %4.2fx  target < 4x + fixed %s\n",
           "run holding 10,000,000 short lines", peak / 1024, bytes / 1048576, f / 1024, r,
           (r < 4 ? "met" : "NOT MET")
  }')"
}
echo "the memory of a run holding 10,000,000 short lines ..." >&2
hold_figure

# ---- adding all files of a tree ----------------------------------------------

# The program notation of a host path outside the home folder: drive Z:.
program_path() { local p=${1//\//\\}; echo "Z:$p"; }
# Checks that the program's adding and bare_walk give the same paths in the
# same order; sets walk_count to how many.
check_walk() {
  local dir=$1
  "$bench" addall "$dir" txt list | tail -n +2 >"$tmp/ours.lst"
  "$bare_walk" "$dir" "$(program_path "$dir")" txt list | tail -n +2 >"$tmp/bare.lst"
  cmp -s "$tmp/ours.lst" "$tmp/bare.lst" || {
    echo "adding $dir: ours and bare_walk differ: $(diff "$tmp/ours.lst" "$tmp/bare.lst" | head -3)" >&2
    exit 1
  }
  walk_count=$(wc -l <"$tmp/ours.lst")
  rm -f "$tmp/ours.lst" "$tmp/bare.lst"
}
walk_dir=$tmp/tree
ours_addall() { counted "$walk_count" "$bench" addall "$walk_dir" txt; }
ref_find() { timed find "$walk_dir" -type f -iname '*.txt'; }
ref_walk() { counted "$walk_count" "$bare_walk" "$walk_dir" "$(program_path "$walk_dir")" txt; }

echo "add all txt files of 20,000 folders ..." >&2
check_walk "$tmp/tree"
[[ $walk_count -eq $(find "$tmp/tree" -type f -iname '*.txt' | wc -l) ]] || {
  echo "adding found $walk_count, find lists another number" >&2
  exit 1
}
time_pair "$runs" true ours_addall ref_find
report "add all txt of 20,000 folders vs find" peer "${ours[@]}" "${theirs[@]}"
time_pair "$parity_runs" true ours_addall ref_walk
report_of "$parity_runs" "add all txt of 20,000 folders vs bare_walk" 1.25 "${ours[@]}" "${theirs[@]}"

# ---- the same figures at three sizes -----------------------------------------

# Our time at 10,000, 100,000 and 1,000,000 lines or folders, the bare
# reference's beside it, the three sizes of a figure one after another (a
# shared machine's load moves between the figures above and these): each
# the median of three times `runs` runs at the smallest size (a run takes
# milliseconds there, and a busy moment weighs most), of `runs` runs at the
# middle one, of BRIMWELL_SCALE_RUNS (default 3) runs without a warm-up at
# the largest (a run takes seconds there).
scale_runs=${BRIMWELL_SCALE_RUNS:-3}
# name, target ("11" or "none"), the three medians
report_scaling() {
  local line
  line=$(awk -v n="$1" -v g="$2" -v a="$3" -v b="$4" -v c="$5" 'BEGIN {
    g1 = b / a; g2 = c / b
    printf "%-48s %7.3f s %7.3f s %7.3f s  growth %5.1fx %5.1fx", n, a, b, c, g1, g2
    if (g == "none")
      printf "  (the limit, no target)\n"
    else
      printf "  target <= %sx %s\n", g, (g1 <= g && g2 <= g ? "met" : "NOT MET")
  }')
  echo "$line"
  [[ $line != *"NOT MET"* ]] || missed=$((missed + 1))
}
sizes=(10000 100000 1000000)
# Sets scale_n and the runs of size i; no warm-up at the largest.
at_size() {
  scale_n=${sizes[$1]}
  n_runs=$runs warmup=1
  (($1 > 0)) || n_runs=$((3 * runs))
  (($1 < 2)) || n_runs=$scale_runs warmup=0
}

echo "creating at three sizes ..." >&2
# Ten list files a size below C:\mk, as above; the 1,000,000 folders need
# about 1 GB in /dev/shm.
new_ours=() new_bare=() exist_ours=() exist_bare=()
ref_exists_n() { counted "$scale_n" "$bare_exists" "$tmp/folders.txt"; }
for i in 0 1 2; do
  at_size "$i"
  rm -rf "$tmp/lists" "$tmp/folders.txt"
  "$bench" gen-create "$tmp/lists" "$tmp/folders.txt" mk 10 $((scale_n / 10))
  made_folders=$((scale_n + 2051))
  time_pair "$n_runs" clear_made ours_create ref_bare
  new_ours+=("$(median_of "${ours[@]}")") new_bare+=("$(median_of "${theirs[@]}")")
  # Whichever side ran last made every folder.
  [[ $(count_made) -eq $made_folders ]] || { echo "wrong folders made at $scale_n" >&2; exit 1; }
  time_pair "$n_runs" true ours_create ref_exists_n
  exist_ours+=("$(median_of "${ours[@]}")") exist_bare+=("$(median_of "${theirs[@]}")")
  clear_made
done
warmup=1
report_scaling "new folders at 10k, 100k, 1M lines" 11 "${new_ours[@]}"
report_scaling "  bare_mkdir at the same sizes" none "${new_bare[@]}"
report_scaling "existing folders at 10k, 100k, 1M lines" 11 "${exist_ours[@]}"
report_scaling "  bare_exists at the same sizes" none "${exist_bare[@]}"

echo "reading at three sizes ..." >&2
read_ours=() read_bare=()
for i in 0 1 2; do
  at_size "$i"
  read_file=$tmp/read-$scale_n.txt read_lines=$scale_n
  "$bench" gen-bigfile "$read_file" "$scale_n"
  check_read "$read_file" "$scale_n"
  time_pair "$n_runs" true ours_read ref_read
  read_ours+=("$(median_of "${ours[@]}")") read_bare+=("$(median_of "${theirs[@]}")")
  rm -f "$read_file"
done
warmup=1
report_scaling "reading 10k, 100k, 1M lines" 11 "${read_ours[@]}"
report_scaling "  bare_read at the same sizes" none "${read_bare[@]}"

echo "adding at three sizes ..." >&2
# About 10,000, 100,000 and 1,000,000 folders with one matching file each
# (five files a folder would make 6,000,000 files at the largest size).
tree_shapes=("10 20 49" "20 50 99" "100 100 99")
walk_ours=() walk_bare=()
rm -rf "$tmp/tree"
for i in 0 1 2; do
  at_size "$i"
  walk_dir=$tmp/tree-$i
  # shellcheck disable=SC2086
  "$bench" gen-tree "$walk_dir" ${tree_shapes[i]} 1
  check_walk "$walk_dir"
  time_pair "$n_runs" true ours_addall ref_walk
  walk_ours+=("$(median_of "${ours[@]}")") walk_bare+=("$(median_of "${theirs[@]}")")
  rm -rf "$walk_dir"
done
warmup=1
report_scaling "adding 10k, 100k, 1M folders" 11 "${walk_ours[@]}"
report_scaling "  bare_walk at the same sizes" none "${walk_bare[@]}"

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
say_line "$(awk -v t="$t" 'BEGIN {
  printf "%-48s ours %8.3f s  target < 1 s %s\n", "one 1 MB line of 1,500 levels", t, (t < 1 ? "met" : "NOT MET")
}')"
rm -rf "$HOME/deep"

echo "append 1,000,000 entries with the view shown ..." >&2
times=() bytes=()
for ((i = 0; i < runs; i++)); do
  read -r t b < <("$bench" listview 1000000)
  times+=("$t") bytes+=("$b")
done
t=$(printf '%s\n' "${times[@]}" | median)
b=$(printf '%s\n' "${bytes[@]}" | median)
say_line "$(awk -v t="$t" -v b="$b" 'BEGIN {
  printf "%-48s ours %8.3f s  target < 1 s %s; %.0f bytes/entry beyond the strings, target < 150 %s\n",
         "append 1,000,000 entries, select the last", t, (t < 1 ? "met" : "NOT MET"),
         b, (b < 150 ? "met" : "NOT MET")
}')"

echo "Show Folders... over 100,000 lines ..." >&2
# Lists of their own: the scaling figures above leave others in $tmp/lists.
"$bench" gen-create "$tmp/plan-lists" "$tmp/plan-folders.txt"
clear_made
times=()
for ((i = 0; i < runs; i++)); do
  times+=("$(counted 100000 "$bench" plan "$tmp/plan-lists")")
done
rm -rf "$tmp/plan-lists" "$tmp/plan-folders.txt"
[[ ! -e $HOME/mk ]] || { echo "the plan made folders" >&2; exit 1; }
t=$(printf '%s\n' "${times[@]}" | median)
say_line "$(awk -v t="$t" 'BEGIN {
  printf "%-48s ours %8.3f s  target < 2 s %s\n", "plan of 100,000 folders, its window shown", t,
         (t < 2 ? "met" : "NOT MET")
}')"

echo "start-up ..." >&2
"$bench" startup "$EPOCHREALTIME" "$program_folder" >/dev/null # the first start records the samples
times=()
for ((i = 0; i < runs; i++)); do
  times+=("$("$bench" startup "$EPOCHREALTIME" "$program_folder")")
done
t=$(printf '%s\n' "${times[@]}" | median)
say_line "$(awk -v t="$t" 'BEGIN {
  printf "%-48s ours %8.3f s  target < 0.3 s %s\n", "start-up until the window is shown", t,
         (t < 0.3 ? "met" : "NOT MET")
}')"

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

# Folders below a name of the remote's backing folder, itself included.
count_stored() { find "$store/$1" -type d | wc -l; }
# 5,000 lines below C:\<drive>\<name>: 1 + 50 + 2,000 + 5,000 folders.
share_folders=7051
gen_share_lists() { "$bench" gen-create "$tmp/sl/$1" "$tmp/sl/$1.txt" "$drive\\$1" 1 5000; }
ref_share_mkdir() { xargs -d '\n' mkdir -p -- <"$tmp/sl/$1.txt"; }
ref_share_mkdir_parallel() { xargs -d '\n' -P 16 -n 64 mkdir -p -- <"$tmp/sl/$1.txt"; }

# How long single calls take there, and whether the calls of a run went out
# together: the most threads of one creation run and one adding, untimed.
call_report() {
  local where=$1 t
  echo "$where: $("$bench" calltimes "$HOME/$drive" 100)"
  rm -rf "$store/calltimes"
  gen_share_lists threads
  t=$(BRIMWELL_BENCH_THREADS=1 "$bench" create "$tmp/sl/threads" 2>&1 >/dev/null)
  "$bench" gen-tree "$store/threads-tree" 5 20 19
  echo "$where: creating 5,000 new folders: ${t:-no thread count}; adding all of 2,005 folders:" \
    "$(BRIMWELL_BENCH_THREADS=1 "$bench" addall "$HOME/$drive/threads-tree" txt 2>&1 >/dev/null)"
  rm -rf "$store/threads" "$store/threads-tree"
}

# The undo of a run on a remote file system mounted at C:\<drive> over
# $store beside the run's own time: label, target. The run is journaled, as
# the program runs it; its undo follows at once.
undo_figure() {
  local label=$1 target=$2 i name
  echo "undo of the run's 5,000 new folders on $label ..." >&2
  ours=() theirs=()
  for ((i = 0; i < share_runs; i++)); do
    name=undo$i
    gen_share_lists "$name"
    theirs+=("$("$bench" create-journaled "$tmp/sl/$name")")
    [[ $(count_stored "$name") -eq $share_folders ]] || {
      echo "wrong folders made on $label by the journaled run" >&2
      exit 1
    }
    ours+=("$(counted "$share_folders" "$bench" undo)")
    [[ ! -e $store/$name ]] || { echo "the undo on $label left folders" >&2; exit 1; }
  done
  report_of "$share_runs" "$label: undo of 5,000 new folders vs the run" "$target" \
    "${ours[@]}" "${theirs[@]}"
}

# The figures on a remote file system mounted at C:\<drive> over $store:
# label, whether to run the one-call-at-a-time xargs too, then the targets
# of 5,000 new folders vs xargs -P 16 (and vs xargs), of all existing vs
# xargs -P 16, of adding all vs find, of the run's undo vs the run.
remote_figures() {
  local label=$1 with_seq=$2 t_par=$3 t_seq=$4 t_exist=$5 t_add=$6 t_undo=$7
  local i k side name tree expected out
  local -a sides=(ours par)
  ((with_seq)) && sides+=(seq)

  echo "create 5,000 new folders on $label ..." >&2
  # Every side of every run makes its folders below a name of its own, so no
  # name the kernel still holds from an earlier run can answer for the share;
  # the folders are cleared through the backing folder, outside the timing.
  ours=() seq=() par=()
  for ((i = 0; i < share_runs; i++)); do
    for ((k = 0; k < ${#sides[@]}; k++)); do
      side=${sides[(i + k) % ${#sides[@]}]}
      name=$side$i
      gen_share_lists "$name"
      case $side in
      ours) ours+=("$("$bench" create "$tmp/sl/$name")") ;;
      seq) seq+=("$(timed ref_share_mkdir "$name")") ;;
      par) par+=("$(timed ref_share_mkdir_parallel "$name")") ;;
      esac
      [[ $(count_stored "$name") -eq $share_folders ]] || {
        echo "wrong folders made on $label by $side" >&2
        exit 1
      }
      rm -rf "$store/$name"
    done
  done
  ((with_seq)) &&
    report_of "$share_runs" "$label: 5,000 new folders vs xargs mkdir -p" "$t_seq" "${ours[@]}" "${seq[@]}"
  report_of "$share_runs" "$label: 5,000 new folders vs xargs -P 16" "$t_par" "${ours[@]}" "${par[@]}"
  undo_figure "$label" "$t_undo"

  echo "the same 5,000 folders on $label when all exist ..." >&2
  gen_share_lists ex
  ref_share_mkdir_parallel ex
  ours=() par=()
  for ((i = 0; i < share_runs; i++)); do
    for side in $( ((i % 2)) && echo "par ours" || echo "ours par"); do
      if [[ $side == ours ]]; then
        ours+=("$("$bench" create "$tmp/sl/ex")")
      else
        par+=("$(timed ref_share_mkdir_parallel ex)")
      fi
      [[ $(count_stored ex) -eq $share_folders ]] || { echo "folders changed on $label" >&2; exit 1; }
    done
  done
  report_of "$share_runs" "$label: all 5,000 exist vs xargs -P 16" "$t_exist" "${ours[@]}" "${par[@]}"
  rm -rf "$store/ex"

  echo "add all txt files of 2,005 folders on $label ..." >&2
  # Made in the backing folder: only the reading goes through the share.
  "$bench" gen-tree "$store/tree" 5 20 19
  tree=$HOME/$drive/tree
  expected=$(find "$store/tree" -type f -iname '*.txt' | wc -l)
  ours=() theirs=()
  for ((i = 0; i < share_runs; i++)); do
    for side in $( ((i % 2)) && echo "ref ours" || echo "ours ref"); do
      if [[ $side == ours ]]; then
        out=$("$bench" addall "$tree" txt)
        [[ ${out#* } == "$expected" ]] || { echo "added ${out#* }, find lists $expected" >&2; exit 1; }
        ours+=("$(first_field <<<"$out")")
      else
        theirs+=("$(timed find "$tree" -type f -iname '*.txt')")
      fi
    done
  done
  report_of "$share_runs" "$label: add all txt of 2,005 folders vs find" "$t_add" "${ours[@]}" "${theirs[@]}"
  rm -rf "$store/tree"
}

echo "mounting the slow share ..." >&2
drive=share
if mount_share; then
  call_report "slow share"
  remote_figures "share" 1 0.5 0.10 0.5 0.25 1.2
  unmount_share
else
  echo "share figures skipped: $why_not"
fi

# ---- on sshfs to an sshd of our own ----------------------------------------

store=$tmp/ssh-store
# Starts an sshd on a free port of 127.0.0.1 with a host key and a user key
# made for this run, no password, and mounts $store at C:\ssh over sshfs; or
# sets why_not and fails. stop_ssh undoes every part of it.
start_ssh() {
  local dir=$tmp/sshd sshd=/usr/sbin/sshd port attempt i user
  [[ -x $sshd ]] || { why_not="no $sshd (package openssh-server)"; return 1; }
  command -v sshfs >/dev/null || { why_not="no sshfs (package sshfs)"; return 1; }
  command -v ssh-keygen >/dev/null || { why_not="no ssh-keygen (package openssh-client)"; return 1; }
  [[ -c /dev/fuse ]] || { why_not="no /dev/fuse"; return 1; }
  if [[ $(id -u) -ne 0 ]] && ! command -v fusermount3 >/dev/null; then
    why_not="not root and no fusermount3 (package fuse3)"
    return 1
  fi
  user=$(id -un)
  mkdir -m 700 "$dir"
  mkdir -p "$store" "$HOME/ssh"
  ssh-keygen -q -t ed25519 -N '' -C brimwell-bench-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C brimwell-bench-user -f "$dir/user_key"
  cp "$dir/user_key.pub" "$dir/authorized_keys"
  # Run as root, sshd wants its privilege separation folder; made here only
  # when missing, and removed again.
  if [[ $(id -u) -eq 0 && ! -d /run/sshd ]]; then
    mkdir -m 755 /run/sshd && made_privsep=/run/sshd
  fi
  for ((attempt = 0; attempt < 5; attempt++)); do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' \
      2>/dev/null || echo $((20000 + RANDOM % 30000)))
    # Only key logins of this user, only here, only the file transfer
    # subsystem; the files are in a folder only we can write, so the owner
    # checks of StrictModes (which refuse a world-writable /dev/shm above
    # them) add nothing.
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile $dir/sshd.pid
AllowUsers $user
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
PermitEmptyPasswords no
UsePAM no
StrictModes no
AllowTcpForwarding no
AllowAgentForwarding no
AllowStreamLocalForwarding no
X11Forwarding no
PermitTTY no
PermitTunnel no
ForceCommand internal-sftp
Subsystem sftp internal-sftp
LogLevel ERROR
CONFIG
    "$sshd" -t -f "$dir/sshd_config" 2>"$dir/sshd.log" || {
      why_not="sshd refuses its configuration: $(tr '\n' ' ' <"$dir/sshd.log")"
      stop_ssh
      return 1
    }
    "$sshd" -D -e -f "$dir/sshd_config" </dev/null >/dev/null 2>"$dir/sshd.log" &
    sshd_pid=$!
    for ((i = 0; i < 100; i++)); do
      (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break 2
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    sshd_pid=
  done
  if [[ -z $sshd_pid ]]; then
    why_not="sshd did not start: $(tr '\n' ' ' <"$dir/sshd.log")"
    stop_ssh
    return 1
  fi
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"
  sshfs -f -F /dev/null -p "$port" \
    -o "IdentityFile=$dir/user_key,IdentitiesOnly=yes,UserKnownHostsFile=$dir/known_hosts" \
    -o "GlobalKnownHostsFile=/dev/null,StrictHostKeyChecking=yes,BatchMode=yes" \
    -o PasswordAuthentication=no \
    "$user@127.0.0.1:$store" "$HOME/ssh" </dev/null >/dev/null 2>"$dir/sshfs.log" &
  sshfs_pid=$!
  for ((i = 0; i < 200; i++)); do
    is_mounted "$HOME/ssh" && return 0
    kill -0 "$sshfs_pid" 2>/dev/null || break
    sleep 0.05
  done
  why_not="sshfs did not mount: $(tr '\n' ' ' <"$dir/sshfs.log")"
  stop_ssh
  return 1
}

echo "starting sshd and mounting sshfs ..." >&2
drive=ssh
if start_ssh; then
  call_report "sshfs"
  remote_figures "sshfs" 0 0.3 none 0.3 0.3 1.2
  stop_ssh
else
  echo "sshfs figures skipped: $why_not"
fi

elapsed=$(awk -v s="$script_start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.0f", e - s }')
echo "$missed figures NOT MET; the runs took $((elapsed / 60)) min $((elapsed % 60)) s; load: $(cut -d' ' -f1-3 /proc/loadavg)"
