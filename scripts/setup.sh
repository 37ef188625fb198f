#!/usr/bin/env bash
# Installs what Brimwell needs on Debian 12, skipping packages that are
# already present.
#   setup.sh run    building and running the program
#   setup.sh test   that, plus what the tests, checks and benchmarks use
set -euo pipefail

mode=${1:-run}

# Build tools, Qt (moc comes with the dev tools), and what the window uses at
# run time: the desktop's platform theme and the fonts its layout was made with.
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-gtk-platformtheme
  fonts-liberation
)

case "$mode" in
run) ;;
test)
  packages+=(
    # the end-to-end test: a real X server, input and the clipboard
    xvfb xauth xdotool xclip
    # fuzzing and sanitizer runtimes; the include, format and function checks
    clang libclang-rt-14-dev clang-format python3 universal-ctags
    # building and checking the package (file: cpack's library scan)
    dpkg-dev file appstream desktop-file-utils lintian
    # gio: which application the desktop picks for text files
    libglib2.0-bin
    # the slow share that the benchmarks and a reliability test mount
    libfuse3-dev fuse3
    # the drives the tests make of their own: an ext4 image, exFAT and FAT
    # sticks through their FUSE drivers
    e2fsprogs exfatprogs exfat-fuse dosfstools fusefat
    # the benchmarks' real network file system: sshfs to an sshd on 127.0.0.1
    openssh-server sshfs
  )
  ;;
*)
  echo "usage: setup.sh [run|test]" >&2
  exit 64
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # The benchmarks start an sshd of their own on 127.0.0.1 only; the system's
  # sshd, which installing the package starts on every address, stays off
  # where it was not installed before.
  if [[ " ${missing[*]} " == *" openssh-server "* && -d /run/systemd/system ]]; then
    "${sudo_cmd[@]}" systemctl disable --now ssh.service ssh.socket 2>/dev/null || true
  fi
fi
