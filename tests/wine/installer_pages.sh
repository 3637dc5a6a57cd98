#!/usr/bin/env bash
# The Windows installer as a user on a Japanese system goes through it, under Wine with a
# Japanese locale: every page and box, the question about a running copy on an upgrade among
# them, is read for English (no sentence in ASCII alone) and screenshotted; the last page offers
# to start the program, and an upgrade offers the desktop shortcut that was made before.
# installer_pages.sh BUILD WINE
set -euo pipefail
build=$1 wine=$2
here=$(dirname "$0")
source "$here/installer_steps.sh"
work=$(mktemp -d)
# Wine's own words (the buttons of message boxes) follow the locale, made here for this run.
localedef -i ja_JP -f UTF-8 "$work/ja_JP.UTF-8" 2>/dev/null ||
    [[ -d "$work/ja_JP.UTF-8" ]] || fail "cannot make the Japanese locale (package locales)"
export LOCPATH="$work" LC_ALL=ja_JP.UTF-8
start_installer_session
setup_title="Pelmarok セットアップ"

# What the screen shows now, read and kept as a picture under its page's name.
read_page() {
    local name=$1 shown
    shown=$(texts)
    import -window root "$shots/installer-$name.png"
    printf '%s\n' "$shown" >"$shots/installer-$name.txt"
    # A sentence in ASCII alone: two words of letters and nothing but ASCII; a field holds a path.
    local english
    english=$(awk -F'\t' '$1 == "window" {t=$2} $1 == "control" && $2 != "Edit" {t=$5}
        { if (t ~ /^[ -~]*$/ && t ~ /[A-Za-z][A-Za-z]+ +[A-Za-z][A-Za-z]+/) print t; t="" }' <<<"$shown")
    [[ -z "$english" ]] || fail "English on the page $name: $english"
    printf '%s\n' "$shown"
}
press() {
    xdotool windowactivate --sync "$(wait_for_window "" "$1" 10)" 2>/dev/null || true
    xdotool key "$2"
}
go_through() {
    local round=$1 page
    "$wine" "${installer[0]}" &
    wait_for_text "セットアップへようこそ"
    read_page "$round-welcome" >/dev/null
    press "$setup_title" Return
    wait_for_text "インストール先の選択"
    read_page "$round-folder" >/dev/null
    press "$setup_title" Return
}

go_through first
wait_for_text "Pelmarok を起動する"
page=$(read_page first-finish)
grep -qP '^control\tButton\tchecked\t.*\tPelmarok を起動する$' <<<"$page" || fail "no checked 「Pelmarok を起動する」: $page"
grep -qP '^control\tButton\tunchecked\t.*\tデスクトップにショートカットを作る$' <<<"$page" ||
    fail "the desktop shortcut is not offered unchecked: $page"
# The shortcut is asked for; 完了 starts the program.
click_control "デスクトップにショートカットを作る"
click_control "完了(&F)"
wait_for_window "" "DORVANTIK　Pelmarok" 30 >/dev/null || fail "完了 did not start the program"
desktop=$(find "$WINEPREFIX/drive_c/users" -name Pelmarok.lnk -path '*Desktop*')
[[ -n "$desktop" ]] || fail "no desktop shortcut made"

# The upgrade over the running copy: the same pages, the same Japanese question, no other.
go_through upgrade
wait_for_text "Pelmarok が動いています"
read_page upgrade-question >/dev/null
press "$setup_title" Return
wait_for_text "Pelmarok を起動する"
page=$(read_page upgrade-finish)
[[ -z "$(wait_for_window "" "DORVANTIK　Pelmarok" 1)" ]] || fail "the running copy was not closed"
grep -qP '^control\tButton\tchecked\t.*\tデスクトップにショートカットを作る$' <<<"$page" ||
    fail "the upgrade does not keep the desktop shortcut: $page"
grep -qP '^control\tButton\tchecked\t.*\tPelmarok を起動する$' <<<"$page" || fail "no 「Pelmarok を起動する」: $page"
# Not started again this time: only the shortcut's choice stays.
click_control "Pelmarok を起動する"
click_control "完了(&F)"
for _ in $(seq 100); do [[ -z "$(wait_for_window "" "$setup_title" 1)" ]] && break; done
[[ -f "$desktop" ]] || fail "the upgrade lost the desktop shortcut"

# The uninstaller's pages, in Japanese too.
"$wine" "C:\\Program Files\\Pelmarok\\Uninstall.exe" &
wait_for_text "アンインストール"
read_page uninstall-confirm >/dev/null
press "Pelmarok アンインストール" Return
for _ in $(seq 600); do [[ -e "$WINEPREFIX/drive_c/Program Files/Pelmarok" ]] || break; sleep 0.1; done
read_page uninstall-done >/dev/null
for _ in $(seq 600); do [[ -e "$desktop" ]] || break; sleep 0.1; done
[[ ! -e "$desktop" ]] || fail "the uninstaller left the desktop shortcut"
echo "every page and box of setup, upgrade and uninstaller in Japanese; pictures in $shots"
