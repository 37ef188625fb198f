#!/usr/bin/env bash
# Runs some functions of a test program as an ordinary user, where permission
# checks apply. As root (as in CI) the rights are dropped to nobody's with
# setpriv; the program runs from a copy that nobody may read, with a home and
# settings folder of its own, started in that copy's folder: the build folder
# may sit where only its owner can enter (a home of mode 0700), and a test
# that changes folders must be able to come back. Otherwise the functions run
# as they are.
# Usage: as_ordinary_user.sh PROGRAM FUNCTION...
set -euo pipefail
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/"
mkdir -m 700 "$work/home"
chown 65534:65534 "$work/home"
cd "$work"
# ThreadSanitizer's suppressions file sits in the checkout, where nobody may
# not enter (a home of mode 0700): a copy goes along.
if [[ ${TSAN_OPTIONS:-} =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/tsan.supp"
    chmod 644 "$work/tsan.supp"
    export TSAN_OPTIONS=${TSAN_OPTIONS//"${BASH_REMATCH[1]}"/"$work/tsan.supp"}
fi
setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
    env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$work/home" TMPDIR="$work/home" \
    "$work/$(basename "$program")" "$@"
