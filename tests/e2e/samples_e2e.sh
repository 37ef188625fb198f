#!/usr/bin/env bash
# The whole path a new user takes, from the package to folders on disk:
# build the .deb from a build tree, unpack it into a scratch folder, start
# the packaged program in a real X server with a scratch home folder, and
# drive it from outside with pointer and keys: "Load Sample/Example Files",
# answer No, "Start Creating Folders", confirm the box that ends the run.
# Then start it again with two list files on its command line, one of which
# names a folder that cannot be made, preview the first with a click and the
# second with the Down key, read the counts of "Show Folders...", run them and
# read the summary. A third start runs a list and undoes the run with Ctrl+Z.
# A fourth runs a list of 300,000 folders, stops that run with Escape in its
# progress window and reads how far it got.
# Then look at the folders made, and make sure nothing was made elsewhere.
#
# Usage: samples_e2e.sh <build folder> [cpack command] [scratch base folder]
# The scratch folder goes under the base (default $TMPDIR or /tmp).
# Set BRIMWELL_E2E_KEEP=1 to keep the scratch folder for a look afterwards.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ---------------------------------------------------------------------------
# Second half: runs inside the X server that the first half starts.
# ---------------------------------------------------------------------------
drive() {
    local prog=$E2E_ROOT/usr/bin/brimwell
    local pid main

    # Twips of the client area; 15 twips make one pixel.
    local WIN_X WIN_Y
    click_control() { # left top width height, in twips
        local x=$((WIN_X + ($1 + $3 / 2) / 15)) y=$((WIN_Y + ($2 + $4 / 2) / 15))
        xdotool mousemove --sync "$x" "$y" click 1
    }
    alive() { kill -0 "$pid" 2>/dev/null; }
    # The program's visible windows besides the main window.
    others() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$main" || true; }
    # A message box: it carries the application title, "Brimwell" (an error
    # report would say "Application Error").
    wait_box() {
        local deadline=$((SECONDS + 30)) w name
        while ((SECONDS < deadline)); do
            w=$(others | head -n1)
            if [[ -n $w ]]; then
                name=$(xdotool getwindowname "$w")
                [[ $name == Brimwell ]] || fail "a window titled \"$name\" appeared instead of a message box"
                echo "$w"
                return 0
            fi
            alive || fail "the program ended while a message box was awaited"
            sleep 0.1
        done
        fail "no message box appeared within 30 s"
    }
    # A window of the program titled $1, once it shows.
    wait_named() {
        local deadline=$((SECONDS + 30)) w
        while ((SECONDS < deadline)); do
            for w in $(others); do
                [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$1" ]] && { echo "$w"; return 0; }
            done
            alive || fail "the program ended while the window \"$1\" was awaited"
            sleep 0.05
        done
        fail "no window \"$1\" appeared within 30 s"
    }
    wait_gone() { # box, what was done to close it
        local deadline=$((SECONDS + 30))
        while ((SECONDS < deadline)); do
            others | grep -qx "$1" || return 0
            sleep 0.1
        done
        fail "message box $1 did not close within 30 s $2"
    }
    focus_box() {
        timeout 10 xdotool windowfocus --sync "$1" || fail "could not focus message box $1"
    }
    # What Ctrl+C puts on the clipboard, with the focus where it is.
    copied_text() {
        # xclip stays behind as the clipboard's owner: not on our output.
        printf '' | timeout 5 xclip -selection clipboard -i >/dev/null 2>&1
        xdotool key ctrl+c
        local deadline=$((SECONDS + 10)) text=
        while ((SECONDS < deadline)); do
            text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null || true)
            [[ -n $text ]] && break
            sleep 0.1
        done
        printf '%s' "$text"
    }
    # What a box says: Ctrl+C copies its text.
    box_text() {
        focus_box "$1"
        copied_text
    }
    # The preview box, selected whole and copied.
    preview_text() {
        click_control 360 4560 7320 855
        xdotool key ctrl+a
        copied_text
    }
    # "Show Folders..." from the list's context menu (the Menu key; the entry
    # above the last), then what its window says on top (Ctrl+C with no row
    # chosen), and Escape closes it.
    show_folders_counts() { # the counts expected
        click_first_entry
        xdotool key Menu
        local deadline=$((SECONDS + 30))
        until [[ -n $(others) ]]; do
            ((SECONDS < deadline)) || fail "the list's menu did not open"
            sleep 0.1
        done
        xdotool key Up Up Return
        local plan said
        plan=$(timeout 30 xdotool search --sync --onlyvisible --name '^Folders the Run Would Make$' |
            head -n1) || fail "Show Folders... opened no window within 30 s"
        focus_box "$plan"
        said=$(copied_text)
        [[ $said == "$1" ]] || fail "Show Folders... says \"$said\", not \"$1\""
        xdotool key Escape
        wait_gone "$plan" "after Escape"
    }
    click_first_entry() {
        xdotool mousemove --sync $((WIN_X + 120 / 15 + 40)) $((WIN_Y + 630 / 15 + 9)) click 1
    }
    expect_text() { # box, text
        local said
        said=$(box_text "$1")
        [[ $said == "$2" ]] || fail "the box says \"$said\", not \"$2\""
    }
    # "n" answers No in a Yes/No box and does nothing in a box with OK only.
    answer_no() {
        focus_box "$1"
        xdotool key n
        wait_gone "$1" "after \"n\": not a Yes/No question"
    }
    confirm_ok() {
        focus_box "$1"
        xdotool key n
        sleep 1
        others | grep -qx "$1" ||
            fail "message box $1 closed on \"n\": it has a No button, not OK only"
        xdotool key Return
        wait_gone "$1" "after Return"
    }

    start_program() { # arguments for the program
        "$prog" "$@" >>"$E2E_WORK/program.log" 2>&1 &
        pid=$!
        trap 'kill "$pid" 2>/dev/null || true' EXIT

        main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brimwell$' | head -n1) ||
            fail "the main window did not appear within 30 s"
        [[ -n $main ]] || fail "the main window did not appear"

        local X Y WIDTH HEIGHT SCREEN WINDOW
        eval "$(xdotool getwindowgeometry --shell "$main")"
        [[ $WIDTH == 536 && $HEIGHT == 416 ]] || fail "client area is ${WIDTH}x${HEIGHT}, not 536x416"
        # No window manager: the window is placed by the program alone.
        [[ $X == $(((1024 - 536) / 2)) && $Y == $(((768 - 416) / 2)) ]] ||
            fail "window at $X,$Y is not centred on the 1024x768 screen"
        WIN_X=$X
        WIN_Y=$Y
    }
    # A run that ends cleanly leaves the program waiting for the next event.
    stop_program() {
        sleep 0.5
        alive || fail "the program ended after the run"
        [[ -z $(others) ]] || fail "another window followed the box that ends the run"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        trap - EXIT
    }

    cd "$E2E_WORK/cwd"
    start_program

    # "Load Sample/Example Files", then decline opening the samples' folder.
    click_control 4080 3760 3840 405
    local box
    box=$(wait_box)
    expect_text "$box" "Would you like this software to open the folder where these sample files are stored (so that you can view them before working with them)?"
    answer_no "$box"

    # "Start Creating Folders"; the run ends with one box, "Done.", OK only.
    click_control 120 5715 7800 405
    box=$(wait_box)
    expect_text "$box" "Done."
    confirm_ok "$box"

    stop_program

    # Second start, with two list files on the command line (one absolute, one
    # relative to the current directory): they are in the list as if dropped,
    # and the run names the one line that cannot be made.
    start_program "$E2E_WORK/lists/one.txt" ../lists/two.txt

    # A click on the first entry previews it; Down moves to the second entry
    # and previews that one as a click would. Without a window manager the
    # first arrow key from xdotool's keyboard never reaches a program that
    # has just started: an Up on the first entry, which moves nothing, goes
    # first.
    click_first_entry
    xdotool key Up
    local preview
    preview=$(preview_text)
    [[ $preview == $'C:\\From the command line\\One\nC:\\Brimwell Samples\nC:\\bad*name' ]] ||
        fail "a click on the first entry previews \"$preview\", not the first list file"
    click_first_entry
    xdotool key Down
    preview=$(preview_text)
    [[ $preview == 'C:\From the command line\Two' ]] ||
        fail "after Down the preview shows \"$preview\", not the second list file"

    show_folders_counts '2 new, 1 already exist, 1 cannot be created'
    [[ ! -e "$HOME/From the command line" ]] || fail "Show Folders... created a folder"

    click_control 120 5715 7800 405
    box=$(wait_box)
    # The box shows each CR of the summary as a line break, and copies it so.
    expect_text "$box" $'Done.\n\n1 folder could not be created:\nC:\\bad*name (name not allowed: bad*name)'
    confirm_ok "$box"
    stop_program

    # Third start: a run, then Ctrl+Z asks and undoes it.
    start_program "$E2E_WORK/lists/three.txt"
    click_control 120 5715 7800 405
    box=$(wait_box)
    expect_text "$box" "Done."
    confirm_ok "$box"
    [[ -d $HOME/Undone/A ]] || fail "the run before the undo made nothing"
    timeout 10 xdotool windowfocus --sync "$main" || fail "could not focus the main window"
    xdotool key ctrl+z
    box=$(wait_box)
    local question
    question=$(box_text "$box")
    [[ $question == "Remove the 2 folders that the run of "*" created? Folders that now hold anything are kept." ]] ||
        fail "Ctrl+Z asks \"$question\""
    xdotool key y
    wait_gone "$box" "after \"y\""
    box=$(wait_box)
    expect_text "$box" "Removed 2 folders."
    confirm_ok "$box"
    [[ ! -e $HOME/Undone ]] || fail "the undo left the run's folders"
    stop_program

    # A long run opens its progress window; Escape there stops the run, whose
    # box then says how many folders it made. The first key from xdotool
    # may be lost (see above): an Up on the list goes first.
    start_program "$E2E_WORK/lists/long.txt"
    click_first_entry
    xdotool key Up
    click_control 120 5715 7800 405
    local progress said made
    progress=$(wait_named "Creating Folders")
    focus_box "$progress"
    xdotool key Escape
    wait_gone "$progress" "after Escape"
    box=$(wait_box)
    said=$(box_text "$box")
    [[ $said =~ ^Stopped\.$'\n'([0-9,]+)' of 300,000 folders were created.'$ ]] ||
        fail "the stopped run's box says \"$said\""
    made=${BASH_REMATCH[1]//,/}
    ((made < 300000)) || fail "the run made every folder although it was stopped"
    [[ $(find "$HOME/Long run" -mindepth 2 -type d | wc -l) == "$made" ]] ||
        fail "the box says $made folders were made, the disk holds another number"
    confirm_ok "$box"
    stop_program
}

if [[ ${1:-} == --drive ]]; then
    drive
    exit 0
fi

# ---------------------------------------------------------------------------
# First half: package, unpack, set up the scratch home, run, check.
# ---------------------------------------------------------------------------
build=${1:?build folder}
cpack_cmd=${2:-cpack}
scratch_base=${3:-${TMPDIR:-/tmp}}
build=$(cd "$build" && pwd)

for tool in xvfb-run xdotool xclip dpkg-deb "$cpack_cmd"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

real_home=$(getent passwd "$(id -u)" | cut -d: -f6 || true)
real_home=${real_home:-$HOME}

mkdir -p "$scratch_base"
work=$(mktemp -d "$scratch_base/brimwell-e2e.XXXXXX")
cleanup() {
    if [[ ${BRIMWELL_E2E_KEEP:-} == 1 ]]; then
        echo "scratch folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# The package, built from this build tree and unpacked as dpkg would.
"$cpack_cmd" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$work"/pkg/brimwell_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single brimwell .deb"
dpkg-deb -x "${debs[0]}" "$work/root"
[[ -L $work/root/usr/bin/brimwell && -x $work/root/usr/bin/brimwell ]] ||
    fail "the package has no usr/bin/brimwell link to the program"
for f in "Plain set.txt" "Project tree.txt" "Cleaning rules.txt" "Accented names.txt"; do
    [[ -f $work/root/usr/lib/brimwell/Samples/$f ]] || fail "the package lacks Samples/$f"
done

mkdir -p "$work/home" "$work/run" "$work/cwd" "$work/tmp" "$work/lists"
printf 'C:\\From the command line\\One\r\nC:\\Brimwell Samples\r\nC:\\bad*name\r\n' >"$work/lists/one.txt"
printf 'C:\\Undone\\A\r\n' >"$work/lists/three.txt"
printf 'C:\\From the command line\\Two\r\n' >"$work/lists/two.txt"
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "C:\\Long run\\%d\\%d\r\n", i / 1000, i % 1000 }' \
    >"$work/lists/long.txt"
chmod 700 "$work/run"
touch "$work/program.log" "$work/xvfb.log"

# What lies outside the scratch home must look the same after the run.
outside() {
    find "$work" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort
    find "$work/root" "$work/cwd" "$work/pkg" -printf '%y %p\n' | LC_ALL=C sort
    { find "$real_home/Brimwell Samples" "/Brimwell Samples" -printf '%y %p\n' 2>/dev/null || true; } |
        LC_ALL=C sort
}
before=$(outside)

export E2E_WORK=$work E2E_ROOT=$work/root
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
# xvfb-run's own files too, so other tests' temporary folders stay as they are.
export TMPDIR=$work/tmp
# The settings file follows HOME only while no XDG folder says otherwise;
# no session bus of the caller's either.
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_CURRENT_DESKTOP QT_STYLE_OVERRIDE
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-bus"

# A random first display number keeps parallel runs from racing for :99.
status=0
xvfb-run -a -n $((100 + RANDOM % 800)) -e "$work/xvfb.log" -s "-screen 0 1024x768x24 -nolisten tcp" \
    bash "$0" --drive || status=$?
if [[ $status != 0 ]]; then
    echo "--- program output ---" >&2
    cat "$work/program.log" >&2 2>/dev/null || true
    echo "--- X server ---" >&2
    cat "$work/xvfb.log" >&2 2>/dev/null || true
    fail "driving the window failed"
fi

# The folders the four sample files name, cleaned as the run cleans them
# (quotes, "'" and "?" dropped, blanks and the trailing backslash trimmed),
# and nothing else.
expected=$(LC_ALL=C sort <<'EOF'
d ./Accented names
d ./Accented names/Café
d ./Accented names/Señor
d ./Accented names/Übersicht
d ./Cleaning rules
d ./Cleaning rules/Blanks around
d ./Cleaning rules/Bobs files
d ./Cleaning rules/In quotes
d ./Cleaning rules/Questionmark
d ./Cleaning rules/Trailing backslash
d ./Plain set
d ./Plain set/Invoices
d ./Plain set/Letters
d ./Plain set/Photos
d ./Plain set/Receipts
d ./Project tree
d ./Project tree/Design
d ./Project tree/Design/Drafts
d ./Project tree/Design/Final
d ./Project tree/Documents
d ./Project tree/Documents/Meetings
d ./Project tree/Documents/Meetings/2027
d ./Project tree/Source
d ./Project tree/Source/Client
d ./Project tree/Source/Server
d ./Project tree/Source/Server/Tests
EOF
)
# The two list files given on the command line.
actual=$(cd "$HOME" && find . -mindepth 1 -maxdepth 2 -path './From the command line*' -printf '%y %p\n' |
    LC_ALL=C sort)
expected_cli=$'d ./From the command line\nd ./From the command line/One\nd ./From the command line/Two'
[[ $actual == "$expected_cli" ]] ||
    fail "the command line's list files made \"$actual\", not \"$expected_cli\""
[[ -z $(find "$HOME" -name 'bad*') ]] || fail "a folder was made for the line that cannot be made"

[[ -d $HOME/Brimwell\ Samples ]] || fail "no folder \"Brimwell Samples\" in the home folder"
actual=$(cd "$HOME/Brimwell Samples" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort)
if [[ $actual != "$expected" ]]; then
    diff -u --label expected --label found <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the sample folders differ from what the sample files name"
fi

# The first start recorded the samples in the scratch home's settings.
grep -q '^Snapshot=.' "$HOME/.config/Quillfen.ini" 2>/dev/null ||
    fail "no recorded samples in \$HOME/.config/Quillfen.ini"

after=$(outside)
if [[ $after != "$before" ]]; then
    diff -u --label before --label after <(echo "$before") <(echo "$after") >&2 || true
    fail "something was created outside the scratch home folder"
fi

echo "PASS: packaged program created the sample folders, ran the command line's list files and stopped a long run ($(find "$HOME/Long run" -mindepth 2 -type d | wc -l) folders made)"
