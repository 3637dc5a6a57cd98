#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the program and its Start-menu entry
# in place, a silent uninstall takes them away again. installer.sh BUILD WINE
set -euo pipefail
build=$1 wine=$2
source "$(dirname "$0")/wine_prefix.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
packages=$(mktemp -d)
trap 'rm -rf "$packages"' EXIT
wineserver="$(dirname "$wine")/wineserver"
prepare_prefix

cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$packages/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$packages/cpack.log")"
installer=("$packages"/pelmarok-*-setup.exe)
[[ -f "${installer[0]}" ]] || fail "no installer made: $(ls "$packages")"
file "${installer[0]}" | grep -q 'PE32+' || fail "the installer is not a 64-bit program"

program="$WINEPREFIX/drive_c/Program Files/Pelmarok"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pelmarok"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmarok'
# The exit codes prove nothing; the files and the registry do.
"$wine" "${installer[0]}" /S || true
"$wineserver" -w
cmp "$build/pelmarok.exe" "$program/pelmarok.exe" || fail "pelmarok.exe not installed"
[[ -f "$menu/Pelmarok.lnk" ]] || fail "no Start-menu entry"
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "not listed among installed programs"

"$wine" "C:\\Program Files\\Pelmarok\\Uninstall.exe" /S || true
"$wineserver" -w
[[ ! -e "$program" ]] || fail "left after uninstalling: $(ls -R "$program")"
[[ ! -e "$menu" ]] || fail "the Start-menu entry is left"
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "still listed among installed programs"
echo "installed and uninstalled cleanly"
