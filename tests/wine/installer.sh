#!/usr/bin/env bash
# The Windows installer under Wine, in an X server: a silent install puts the program and its
# Start-menu entries in place, the entry starts the program as Windows starts it (the splash
# shows), and a silent uninstall while the program runs closes it and takes everything away.
# installer.sh BUILD WINE
set -euo pipefail
build=$1 wine=$2
here=$(dirname "$0")
source "$here/wine_prefix.sh"
source "$here/../e2e/x11_helpers.sh"
packages=$(mktemp -d)
start_desktop_session
cleanup() {
    end_desktop_session
    rm -rf "$packages"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$packages/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$packages/cpack.log")"
installer=("$packages"/pelmarok-*-setup.exe)
[[ -f "${installer[0]}" ]] || fail "no installer made: $(ls "$packages")"
file "${installer[0]}" | grep -q 'PE32+' || fail "the installer is not a 64-bit program"
script=$(find "$packages" -name project.nsi | head -n 1)
grep -q MUI_PAGE_LICENSE "$script" && fail "the installer shows a licence page with no licence"

program="$WINEPREFIX/drive_c/Program Files/Pelmarok"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pelmarok"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmarok'
# The exit codes prove nothing; the files and the registry do. Wine returns when the installer
# ends; the uninstaller runs on as a copy of itself, so its work is waited for.
"$wine" "${installer[0]}" /S || true
cmp "$build/pelmarok.exe" "$program/pelmarok.exe" || fail "pelmarok.exe not installed"
[[ -f "$menu/Pelmarok.lnk" ]] || fail "no Start-menu entry"
[[ -f "$menu/Pelmarokのアンインストール.lnk" ]] || fail "no Japanese uninstall entry: $(ls "$menu")"
[[ ! -e "$menu/Uninstall.lnk" ]] || fail "an English uninstall entry"
[[ -z "$(find "$WINEPREFIX/drive_c/users" -name Pelmarok.lnk -path '*Desktop*')" ]] ||
    fail "a desktop shortcut that was not asked for"
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "not listed among installed programs"

# The entry starts the program as the shell does: the splash shows, then the main window.
"$wine" start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Pelmarok\\Pelmarok.lnk"
wait_for_window "" Form2 20 >/dev/null || fail "the Start-menu entry did not start the program"
wait_for_window "" "DORVANTIK　Pelmarok" 20 >/dev/null || fail "no main window from the entry"
echo "the Start-menu entry starts the program"

# Uninstalled while it runs: the program is closed, and nothing of it is left.
"$wine" "C:\\Program Files\\Pelmarok\\Uninstall.exe" /S || true
for _ in $(seq 300); do [[ -e "$program" ]] || break; sleep 0.1; done
[[ -z "$(wait_for_window "" "DORVANTIK　Pelmarok" 1)" ]] || fail "the program still shows after uninstalling"
[[ ! -e "$program" ]] || fail "left after uninstalling: $(ls -R "$program")"
[[ ! -e "$menu" ]] || fail "the Start-menu entries are left"
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "still listed among installed programs"
echo "installed, started from its entry, and uninstalled while running, cleanly"
