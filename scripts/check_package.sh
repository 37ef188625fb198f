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

for tool in cpack lintian desktop-file-validate appstreamcli dpkg-deb; do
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
echo "package checks passed"
