#!/usr/bin/env bash
# The Windows installer under Wine, in an X server, silent as an administrator runs it: the
# install puts the program, its Start-menu entries and its registry entry in place; setup and
# uninstaller carry their version records; the entry starts the program as Windows starts it; an
# upgrade over a running copy returns only once that copy's process has ended; an uninstall
# during a slow copy lets the copy cancel, so no temporary is left on the card, and leaves
# nothing in the registry.
# installer.sh BUILD WINE SLOW_CARD_LIBRARY
set -euo pipefail
build=$1 wine=$2 slow_card=$3
here=$(dirname "$0")
source "$here/installer_steps.sh"
work=$(mktemp -d)
start_installer_session
[[ -f "${installer[0]}" ]] || fail "no installer made: $(ls "$work")"
file "${installer[0]}" | grep -q 'PE32+' || fail "the installer is not a 64-bit program"
script=$(find "$work" -name project.nsi | head -n 1)
grep -q MUI_PAGE_LICENSE "$script" && fail "the installer shows a licence page with no licence"

program="$WINEPREFIX/drive_c/Program Files/Pelmarok"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pelmarok"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmarok'
uninstaller='C:\Program Files\Pelmarok\Uninstall.exe'
camera="$cards/f/DCIM/100KKC24"
# Wine returns when the installer ends; the uninstaller runs on as a copy of itself, so its
# work is waited for: until the program's folder has gone.
uninstall_silently() {
    "$wine" "$uninstaller" /S || true
    for _ in $(seq 600); do [[ -e "$program" ]] || return 0; sleep 0.05; done
    fail "still installed 30 s after the uninstaller started: $(ls "$program")"
}
# A process that has ended but is not yet reaped is a zombie: ended all the same.
still_runs() {
    [[ -r "/proc/$1/stat" ]] && [[ "$(sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]]
}
main_windows() {
    local id
    for id in $(visible_windows ""); do
        [[ "$(window_title "$id")" == "DORVANTIK　Pelmarok" ]] && echo "$id"
    done
    return 0
}
# The exit codes prove nothing; the files and the registry do.
"$wine" "${installer[0]}" /S || true
cmp "$build/pelmarok.exe" "$program/pelmarok.exe" || fail "pelmarok.exe not installed"
[[ -f "$menu/Pelmarok.lnk" ]] || fail "no Start-menu entry"
[[ -f "$menu/Pelmarokのアンインストール.lnk" ]] || fail "no Japanese uninstall entry: $(ls "$menu")"
[[ ! -e "$menu/Uninstall.lnk" ]] || fail "an English uninstall entry"
[[ -z "$(find "$WINEPREFIX/drive_c/users" -name Pelmarok.lnk -path '*Desktop*')" ]] ||
    fail "a desktop shortcut that was not asked for"

# Listed among the installed programs as Windows reads the entry: numbers as numbers.
entry=$("$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r') ||
    fail "not listed among installed programs"
value_is() {
    grep -qE "^ +$1 +$2 +$3\$" <<<"$entry" || fail "$1 is not $2 $3 in: $entry"
}
value_is DisplayName REG_SZ Pelmarok
value_is DisplayVersion REG_SZ 1.00
value_is Publisher REG_SZ DORVANTIK
value_is InstallLocation REG_SZ 'C:\\Program Files\\Pelmarok'
value_is DisplayIcon REG_SZ 'C:\\Program Files\\Pelmarok\\pelmarok\.exe'
value_is UninstallString REG_SZ '"C:\\Program Files\\Pelmarok\\Uninstall\.exe"'
value_is QuietUninstallString REG_SZ '"C:\\Program Files\\Pelmarok\\Uninstall\.exe" /S'
value_is NoModify REG_DWORD 0x1
value_is NoRepair REG_DWORD 0x1
size=$(sed -n 's/^ *EstimatedSize *REG_DWORD *0x\([0-9a-f]*\)$/\1/p' <<<"$entry")
[[ -n "$size" ]] || fail "no EstimatedSize as a number in: $entry"
installed_kib=$(du -k --apparent-size -s "$program" | cut -f1)
((0x$size >= installed_kib * 9 / 10 && 0x$size <= installed_kib * 11 / 10)) ||
    fail "EstimatedSize is $((0x$size)) KiB for $installed_kib KiB installed"
echo "installed silently and listed as Windows lists a program"

# What the shell's Properties show of the setup and of the uninstaller.
for each in "Z:${installer[0]//\//\\}" "$uninstaller"; do
    record=$("$wine" "$build/tests/version_record.exe" "$each" | tr -d '\r') ||
        fail "$each: $record"
    for line in Language=0411 FixedFileVersion=1.0.0.0 CompanyName=DORVANTIK ProductName=Pelmarok \
        ProductVersion=1.00 FileVersion=1.00; do
        grep -qxF "$line" <<<"$record" || fail "$each has no $line in its version record: $record"
    done
    grep -q '^FileDescription=Pelmarok の' <<<"$record" || fail "$each is not described: $record"
done
echo "setup and uninstaller carry their version records"

# The entry starts the program as the shell does: the splash shows, then the main window.
"$wine" start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Pelmarok\\Pelmarok.lnk"
wait_for_window "" Form2 >/dev/null || fail "the Start-menu entry did not start the program"
wait_for_window "" "DORVANTIK　Pelmarok" >/dev/null || fail "no main window from the entry"
echo "the Start-menu entry starts the program"

# A silent upgrade over the running copy: setup returns only once that process has ended
# (Wine lets a running program's file be opened for writing, so a free file proves nothing),
# with the program in place and nothing of the earlier entry doubled.
"$wine" "C:\\Program Files\\Pelmarok\\pelmarok.exe" &
running=$!
# Two copies, the one from the entry and this one, each with its main window.
for _ in $(seq 600); do
    (($(main_windows | wc -l) == 2)) && break
    sleep 0.05
done
(($(main_windows | wc -l) == 2)) || fail "the second copy shows no window: $(main_windows)"
"$wine" "${installer[0]}" /S || true
still_runs "$running" && fail "the upgrade returned while the running copy still ran"
running=
[[ -z "$(wait_for_window "" "DORVANTIK　Pelmarok" 1)" ]] || fail "a copy still shows after the upgrade"
cmp "$build/pelmarok.exe" "$program/pelmarok.exe" || fail "pelmarok.exe not in place after the upgrade"
[[ "$(ls "$menu")" == $'Pelmarok.lnk\nPelmarokのアンインストール.lnk' ]] ||
    fail "the Start-menu entries after the upgrade: $(ls "$menu")"
echo "a silent upgrade closed the running copy, waited for its end, and replaced it"

# Uninstalled during a copy onto a card so slow that each chunk takes longer than a close
# request waits for its cancel: the program cancels the copy, which takes the
# temporary away, and only then ends; the uninstall goes on after that.
head -c $((16 * 1024 * 1024)) /dev/urandom >"$sources/large.jpg"
LD_PRELOAD="$slow_card" SLOW_CARD_DIR="$cards" SLOW_CARD_MS=2500 \
    "$wine" "C:\\Program Files\\Pelmarok\\pelmarok.exe" &
running=$!
main=$(wait_for_window "" "DORVANTIK　Pelmarok" 30) || fail "no main window for the copy"
bar=$(menu_height "$main")
type_source_and_execute "$main" "Z:${sources//\//\\}\\large.jpg" End shift+Home
wait_for_copy_start "$camera" || fail "the copy did not start; on the card: $(ls -A "$camera")"
uninstall_silently
still_runs "$running" && fail "the program still runs after the uninstall"
running=
[[ -z "$(ls -A "$camera")" ]] || fail "the uninstall during a copy left on the card: $(ls -lA "$camera")"
[[ ! -e "$menu" ]] || fail "the Start-menu entries are left"
echo "a silent uninstall during a copy let it cancel: the card is as it was"

# Nothing of the program is left in the registry, not even its maker's empty key.
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "still listed among installed programs"
for key in 'HKLM\Software\DORVANTIK' 'HKLM\Software\Wow6432Node\DORVANTIK' 'HKCU\Software\DORVANTIK'; do
    "$wine" reg query "$key" >/dev/null 2>&1 && fail "left in the registry: $key"
done
echo "uninstalled: nothing left in the registry"
