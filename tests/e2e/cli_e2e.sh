#!/usr/bin/env bash
# The command line of the built program, as a terminal user meets it: no
# display at all, a scratch home folder. --help and --version print and
# leave the home folder untouched; --create runs list files and tells how the
# run ended by its exit status; progress shows only on a terminal.
#
# Usage: cli_e2e.sh <folder holding the program> [scratch base folder]
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

bin=${1:?folder holding the program}
scratch_base=${2:-${TMPDIR:-/tmp}}
prog=$(cd "$bin" && pwd)/brimwell
[[ -x $prog ]] || fail "no program at $prog"

mkdir -p "$scratch_base"
work=$(mktemp -d "$scratch_base/brimwell-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/lists" "$work/run"
chmod 700 "$work/run"
cd "$work/lists"

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CONFIG_HOME XDG_STATE_HOME XDG_CURRENT_DESKTOP
export HOME=$work/home XDG_RUNTIME_DIR=$work/run

# run <expected status> <args...>: standard output and error kept apart.
run() {
    local want=$1 status=0
    shift
    timeout 30 "$prog" "$@" >"$work/out" 2>"$work/err" || status=$?
    [[ $status == "$want" ]] ||
        fail "brimwell $* ended with $status, not $want; it said: $(cat "$work/out" "$work/err")"
}

run 0 --help
grep -q -- '--create' "$work/out" || fail "--help does not mention --create"
[[ ! -s $work/err ]] || fail "--help wrote to standard error: $(cat "$work/err")"
run 0 --version
[[ $(cat "$work/out") == "brimwell "[0-9]* ]] || fail "--version printed \"$(cat "$work/out")\""
[[ -z $(ls -A "$HOME") ]] || fail "--help or --version left something in the home folder: $(ls -A "$HOME")"

run 64 --frobnicate
[[ $(wc -l <"$work/err") == 1 && ! -s $work/out ]] || fail "an unknown option should print one line on standard error"
run 64 --create
[[ $(wc -l <"$work/err") == 1 ]] || fail "--create without a file should print one line"

printf 'C:\\made\\one\r\nC:\\made\\two\\deeper\r\n' >good.txt
printf 'C:\\made\\three\n' >more.txt
printf 'made\\nodrive\n' >nodrive.txt
mkfifo pipe

run 0 --create good.txt more.txt
[[ $(cat "$work/out") == Done. ]] || fail "a plain run printed \"$(cat "$work/out")\""
[[ ! -s $work/err ]] || fail "progress went to a pipe: $(cat "$work/err")"
for d in one two/deeper three; do
    [[ -d $HOME/made/$d ]] || fail "the run did not make ~/made/$d"
done

run 2 --create good.txt nodrive.txt
grep -q 'contents\* of your text files' "$work/err" || fail "the help text was not printed"
! grep -q 'Would you like' "$work/out" "$work/err" || fail "a question no one can answer was asked"
[[ ! -s $work/out ]] || fail "a stopped run printed a result: $(cat "$work/out")"

run 1 --create missing.txt good.txt
grep -q '^brimwell: missing.txt: not found$' "$work/err" || fail "an unreadable list file was not named"
grep -q '^Done\.$' "$work/out" || fail "the run's result is not on standard output"

printf 'C:\\from\\stdin\n' | run 0 --create -
[[ -d $HOME/from/stdin ]] || fail "the list on standard input was not run"

# Without a display the window is not tried: one line that points to --create.
run 1 good.txt
[[ $(cat "$work/err") == "brimwell: cannot open a window: no display; "* ]] ||
    fail "no display gave: $(cat "$work/err")"

run 1 --create pipe
run 1 --create "$work/lists"

# On a terminal the progress line shows on standard error.
if command -v script >/dev/null; then
    TERM=dumb script -qec "$(printf '%q ' "$prog" --create good.txt) 2>&1 >/dev/null" /dev/null \
        >"$work/tty" </dev/null || fail "the run on a terminal failed"
    grep -q 'lines read' "$work/tty" || fail "no progress on a terminal: $(cat -v "$work/tty")"
fi

echo "PASS: the command line works without a display"
