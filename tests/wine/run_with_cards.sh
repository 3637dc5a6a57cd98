#!/usr/bin/env bash
# Runs a Windows test program under Wine with drive F mapped to a card with its camera folder
# and drive H to a card without one; drive G stays unmapped.
set -euo pipefail
build=$1 wine=$2
shift 2
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names Unix files in the locale's encoding, and the caller may have no locale at all.
export LC_ALL=C.UTF-8
if [[ ! -d "$WINEPREFIX/dosdevices" ]]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "${wine%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null || true
fi
cards=$(mktemp -d)
devices="$WINEPREFIX/dosdevices"
cleanup() {
    rm -f "$devices/f:" "$devices/h:"
    rm -rf "$cards"
}
trap cleanup EXIT
mkdir -p "$cards/f/DCIM/100KKC24" "$cards/h"
rm -f "$devices/f:" "$devices/g:" "$devices/h:"
ln -s "$cards/f" "$devices/f:"
ln -s "$cards/h" "$devices/h:"
"$wine" "$@"
