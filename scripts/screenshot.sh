#!/usr/bin/env bash
# Takes the README's picture of the window: the built program under a private
# Xvfb, with a scratch HOME (drive C: and the settings), two list files on its
# command line and the first one selected, so the preview shows how it reads.
#   bash scripts/screenshot.sh [OUT.png]     (default docs/window.png)
# Needs: xvfb xdotool x11-apps (xwd) netpbm. BRIMWELL=path picks the program.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window.png}
program=${BRIMWELL:-build/bin/brimwell}

for tool in Xvfb xdotool xwd xwdtopnm pnmtopng; do
  command -v "$tool" >/dev/null || {
    echo "screenshot.sh: $tool is missing (apt-get install xvfb xdotool x11-apps netpbm)" >&2
    exit 1
  }
done
[ -x "$program" ] || { echo "screenshot.sh: no program at $program; build first" >&2; exit 1; }
program=$(realpath "$program")
here=$PWD

scratch=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display number nobody uses.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

mkdir -p "$scratch/home/lists"
printf 'C:\\Projects\\2027\\Drafts\r\nC:\\Projects\\2027\\Final\r\n\r\nC:\\Projects\\2027\\Invoices\\January\r\nC:\\Projects\\2027\\Invoices\\February\r\n' \
  >"$scratch/home/lists/projects.txt"
printf 'C:\\Archive\\Photos\\2026\nC:\\Archive\\Letters\n' >"$scratch/home/lists/archive.txt"

cd "$scratch/home/lists"
env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$scratch/home" DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
  "$program" projects.txt archive.txt >/dev/null 2>&1 &
app_pid=$!
cd "$here"

export DISPLAY=":$display"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brimwell$' | head -n 1)
# The first entry of the list (below its header), then let the preview draw.
sleep 1
xdotool mousemove --window "$window" 60 74 click 1
xdotool mousemove --window "$window" 500 20
sleep 1

mkdir -p "$(dirname "$out")"
xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
