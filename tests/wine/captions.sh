#!/usr/bin/env bash
# Under Wine with the test bed's fonts, at 96 and 144 dpi: every caption of the splash, of the
# main window and of the installer's and uninstaller's pages shows whole, on one line of its box,
# as measured on screenshots (caption_fits.py).
# captions.sh BUILD WINE PROGRAM
set -euo pipefail
build=$1 wine=$2 program=$3
here=$(dirname "$0")
source "$here/installer_steps.sh"
work=$(mktemp -d)
cleanup() {
    set +e
    if [[ -n "${running:-}" ]]; then kill "$running" 2>/dev/null; fi
    running=
    "$(dirname "$wine")/wineserver" -k 2>/dev/null
    set_dpi 96
    end_installer_session
}
start_installer_session cleanup

showing() {
    local id
    for id in $(visible_windows ""); do [[ "$(window_title "$id")" == "$1" ]] && return 0; done
    return 1
}
# Measures what the screen shows now; the listing is read first, so that the picture is taken
# of the boxes it names. Paragraphs (boxes taller than $3 pixels at 96 dpi) may wrap.
measure() {
    local name=$1 dpi=$2 tallest=${3:-} listing
    listing=$(texts)
    printf '%s\n' "$listing" >"$work/$name.txt"
    import -window root -depth 8 "$work/$name.ppm"
    import -window root "$shots/captions-$name.png"
    python3 "$here/caption_fits.py" "$work/$name.ppm" "$work/$name.txt" "$dpi" $tallest |
        sed "s/^/$name: /" | tee "$work/$name.result"
    grep -q '^[^:]*: fits' "$work/$name.result" || fail "$name: no caption measured: $listing"
    ! grep -q 'does not fit' "$work/$name.result" || fail "$name: a caption does not fit"
}

for dpi in 96 144; do
    set_dpi "$dpi"
    # The splash shows for 1.5 s: its boxes are read and pictured while it is alone.
    "$wine" "$program" &
    running=$!
    wait_for_window "" Form2 30 >/dev/null || fail "no splash at $dpi dpi"
    measure "splash-$dpi" "$dpi"
    wait_for_window "" "DORVANTIK　Pelmarok" 30 >/dev/null || fail "no main window at $dpi dpi"
    for _ in $(seq 40); do showing Form2 || break; sleep 0.05; done
    measure "main-$dpi" "$dpi"
    kill "$running" 2>/dev/null || true
    running=
    "$(dirname "$wine")/wineserver" -k 2>/dev/null || true

    "$wine" "${installer[0]}" &
    wait_for_text "セットアップへようこそ"
    measure "welcome-$dpi" "$dpi" 36
    click_control "次へ(&N) >"
    wait_for_text "インストール先の選択"
    measure "folder-$dpi" "$dpi" 36
    click_control "インストール(&I)"
    wait_for_text "Pelmarok を起動する"
    measure "finish-$dpi" "$dpi" 36
    click_control "Pelmarok を起動する"
    click_control "完了(&F)"
    for _ in $(seq 100); do texts | grep -q "Pelmarok を起動する" || break; sleep 0.1; done
    "$wine" "C:\\Program Files\\Pelmarok\\Uninstall.exe" &
    wait_for_text "アンインストール元"
    measure "uninstall-$dpi" "$dpi" 36
    click_control "$(texts | awk -F'\t' '$1 == "control" && $2 == "Button" && $5 ~ /\(&U\)$/ {print $5; exit}')"
    wait_for_text "閉じる(&C)"
    measure "uninstalled-$dpi" "$dpi" 36
    click_control "閉じる(&C)"
    for _ in $(seq 100); do [[ -e "$WINEPREFIX/drive_c/Program Files/Pelmarok" ]] || break; sleep 0.1; done
    "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
done
echo "every caption fits its box on one line at 96 and 144 dpi"
