#!/usr/bin/env bash
# The checks a distribution applies to the package: builds the .deb from a
# build folder (a release build, as shipped), then lintian with no error and
# no warning allowed, desktop-file-validate on the desktop entry and
# appstreamcli on the metainfo, both as the package installs them.
#
# Usage: scripts/check_package.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

for tool in cpack lintian desktop-file-validate appstreamcli dpkg-deb update-desktop-database gio; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brimwell-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "cpack could not build the package" >&2; exit 1; }
debs=("$work"/pkg/brimwell_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "cpack made no single brimwell .deb" >&2; exit 1; }
dpkg-deb -x "${debs[0]}" "$work/root"

echo "-- lintian $(basename "${debs[0]}")"
lintian --fail-on error,warning --tag-display-limit 0 "${debs[0]}"
echo "-- desktop-file-validate"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
echo "-- appstreamcli validate --no-net"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
echo "-- the default for text files stays a text editor's"
# Installed beside an editor in a scratch data folder with no user defaults,
# the desktop must still pick the editor: claiming text/plain would make
# Brimwell the default wherever no default is set.
mime=$work/mime
mkdir -p "$mime/bin" "$mime/data/applications" "$mime/home" "$mime/config"
cp "$work"/root/usr/share/applications/*.desktop "$mime/data/applications/"
printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Text Editor' 'Exec=text-editor %F' \
    'MimeType=text/plain;' >"$mime/data/applications/org.example.TextEditor.desktop"
# gio lists only entries whose program is on the PATH.
printf '#!/bin/sh\n' >"$mime/bin/brimwell"
cp "$mime/bin/brimwell" "$mime/bin/text-editor"
chmod +x "$mime/bin/brimwell" "$mime/bin/text-editor"
update-desktop-database "$mime/data/applications"
default=$(env -i PATH="$mime/bin:/usr/bin:/bin" HOME="$mime/home" XDG_DATA_HOME="$mime/home" \
    XDG_CONFIG_HOME="$mime/config" XDG_CONFIG_DIRS="$mime/config" XDG_DATA_DIRS="$mime/data" \
    gio mime text/plain)
default=${default%%$'\n'*}
echo "$default"
[[ $default == *org.example.TextEditor.desktop* ]] ||
    { echo "the text editor is not the default for text/plain" >&2; exit 1; }

echo "package checks passed"
