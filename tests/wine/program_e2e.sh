#!/usr/bin/env bash
# The real Windows program under Wine in an X server: the splash alone, then the main window;
# a typed path and a click on 実行 put the photo on the card; a missing source shows the error
# box and the program lives; 終了 ends it. program_e2e.sh BUILD WINE PROGRAM
set -euo pipefail
build=$1 wine=$2 program=$3
here=$(dirname "$0")
source "$here/wine_prefix.sh"
source "$here/../e2e/x11_helpers.sh"

# Wine's windows belong to its processes, not to the one started here.
wait_for_title() {
    wait_for_window "" "$1" "${2:-60}"
}

titles() {
    local id
    for id in $(visible_windows ""); do
        window_title "$id"
    done
}

# Types a path into the source field and clicks 実行. The field's text is selected with the
# keys every edit control knows.
type_and_execute() {
    type_source_and_execute "$1" "$2" End shift+Home
}

# Until a photo stands under its own name on the card of the drive: the temporary it is written
# to comes first.
wait_for_photo() {
    for _ in $(seq 200); do
        compgen -G "$cards/$1/DCIM/100KKC24/KC*.JPG" >/dev/null && return
        sleep 0.05
    done
    return 1
}

# Under Wine no read reaches past the system's cache: each photo is saved with the warning that
# the card did not confirm it, in a box over the main window, which Return closes.
close_unconfirmed_box() {
    local box
    box=$(wait_for_title Pelmarok) || fail "no warning box once the photo was saved; windows: $(titles)"
    "$wine" "$build/tests/window_texts.exe" | tr -d '\r' | grep -qF "確かめられませんでした" ||
        fail "the box does not say the card did not confirm the photo: $("$wine" "$build/tests/window_texts.exe")"
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    for _ in $(seq 600); do titles | grep -qx Pelmarok || break; sleep 0.05; done
    ! titles | grep -qx Pelmarok || fail "the warning box stayed: $(titles)"
}

start_desktop_session
# The program ends before the setting is put back: the setting waits for Wine to end.
cleanup() {
    set +e
    if [[ -n "${running:-}" ]]; then kill "$running" 2>/dev/null; fi
    running=
    set_dpi 96
    end_desktop_session
}
trap cleanup EXIT
head -c 300000 /dev/urandom >"$sources/hana.jpg"
set_dpi 96

"$wine" "$program" &
running=$!
splash=$(wait_for_title Form2) || fail "no splash window; windows: $(titles)"
[[ "$(window_size "$splash")" == "324 152" ]] || fail "splash is $(window_size "$splash")"
[[ "$(titles)" == Form2 ]] || fail "more than the splash shows: $(titles)"
import -window root "$shots/splash.png"

main=$(wait_for_title "DORVANTIK　Pelmarok") || fail "no main window; windows: $(titles)"
for _ in $(seq 40); do titles | grep -qx Form2 || break; sleep 0.05; done
[[ "$(titles)" == "DORVANTIK　Pelmarok" ]] || fail "windows after the splash: $(titles)"
read -r width height <<<"$(window_size "$main")"
((width == 264 && height > 147)) || fail "main window is ${width}x$height"
import -window root "$shots/main.png"
# The title bar's small icon is the icon file's own 16 x 16 picture, not the 32 x 32 one scaled
# down: the window hands both to the window manager (_NET_WM_ICON), pixel for pixel.
pictures() {
    python3 -c '
import sys
values = [int(v) for v in sys.stdin.read().split("=", 1)[1].replace(",", " ").split()]
while len(values) > 2:
    width, height = values[0], values[1]
    pixels, values = values[2:2 + width * height], values[2 + width * height:]
    cells = ["." if p >> 24 < 128 else "#" if p & 0xFFFFFF < 0x808080 else "o" for p in pixels]
    print(f"{width}x{height}", "".join(cells))'
}
picture_of() {
    convert "$1" -depth 8 txt:- | python3 -c '
import re, sys
rows = [re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+),(\d+)", l) for l in sys.stdin if not l.startswith("#")]
size = int(rows[-1].group(1)) + 1
cells = ["." if int(m.group(6)) < 128 else "#" if int(m.group(3)) < 128 else "o" for m in rows]
print(f"{size}x{size}", "".join(cells))'
}
icons=$(xprop -id "$main" -notype 32c _NET_WM_ICON | pictures)
for size in 16 32; do
    expected=$(picture_of "$here/../../resources/icons/pelmarok-$size.png")
    grep -qxF "$expected" <<<"$icons" || fail "no ${size}x$size icon as drawn; the window has: $icons"
done
echo "the window's icons are the icon file's 16 and 32 pixel pictures"
# Where boxes touch, the stacking order decides: the rule under 設定 crosses the heading's box
# from x 40, and the drive field keeps its left border beside its prompt.
menu=$(menu_height "$main")
pixel() { LC_ALL=C.UTF-8 import -window "$main" -crop "1x1+$1+$((menu + $2))" txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
rule=$(pixel 150 88)
for x in 40 45 56; do
    [[ "$(pixel "$x" 88)" == "$rule" ]] || fail "the rule does not reach x $x: $(pixel "$x" 88), not $rule"
done
ground=$(pixel 4 100)
for y in 106 112 118; do
    [[ "$(pixel 160 "$y")" != "$ground" ]] || fail "the drive field has no left border at y $y"
done

type_and_execute "$main" "Z:${sources//\//\\}\\hana.jpg"
wait_for_photo f || fail "no photo on F:; on the card: $(ls "$cards/f/DCIM/100KKC24")"
photos=("$cards"/f/DCIM/100KKC24/*)
[[ ${#photos[@]} == 1 && "$(basename "${photos[0]}")" =~ ^KC[1-4]{6}\.JPG$ ]] ||
    fail "on the card: $(ls "$cards/f/DCIM/100KKC24")"
cmp "$sources/hana.jpg" "${photos[0]}" || fail "the photo differs from its source"
import -window root "$shots/saved.png"
close_unconfirmed_box

type_and_execute "$main" 'Z:\no\such\photo.jpg'
box=$(wait_for_title Pelmarok) || fail "no error box; windows: $(titles)"
import -window root "$shots/error.png"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
for _ in $(seq 600); do titles | grep -qx Pelmarok || break; sleep 0.05; done
kill -0 "$running" || fail "the program ended after the error box"
[[ $(ls "$cards/f/DCIM/100KKC24" | wc -l) == 1 ]] || fail "the failed transfer left something"

# The keyboard alone, by tab index: Tab to the drive field and give it H, Tab past 実行 to 開く,
# Shift+Tab back to 実行 and press it. A Tab that went nowhere would write H into the path; a
# Shift+Tab that went nowhere would open the Open dialog instead.
mkdir -p "$cards/h/DCIM/100KKC24"
menu=$(menu_height "$main")
# One client of the X server for all of it, so that no key overtakes another.
# shellcheck disable=SC2046
xdotool mousemove --window "$main" 100 $((menu + 17)) click 1 key End shift+Home \
    key --delay 2 $(keys_for "Z:${sources//\//\\}\\hana.jpg") Tab End shift+Home H \
    Tab Tab shift+Tab space
wait_for_photo h || fail "no photo on H: after the keyboard pass; windows: $(titles)"
photos=("$cards"/h/DCIM/100KKC24/*)
cmp "$sources/hana.jpg" "${photos[0]}" || fail "the photo on H: differs from its source"
close_unconfirmed_box
[[ $(ls "$cards/f/DCIM/100KKC24" | wc -l) == 1 ]] || fail "the keyboard pass wrote to F:"

# Enter on the focused 実行 presses it, as Space does. The copy before has ended by then.
sleep 0.5
# shellcheck disable=SC2046
xdotool mousemove --window "$main" 100 $((menu + 17)) click 1 key End shift+Home \
    key --delay 2 $(keys_for "Z:${sources//\//\\}\\hana.jpg") Tab Tab Return
for _ in $(seq 200); do
    photos=("$cards"/h/DCIM/100KKC24/KC*.JPG)
    ((${#photos[@]} == 2)) && break
    sleep 0.05
done
((${#photos[@]} == 2)) || fail "Enter on 実行 saved nothing; on H: $(ls "$cards/h/DCIM/100KKC24")"
for photo in "${photos[@]}"; do cmp "$sources/hana.jpg" "$photo" || fail "$photo differs"; done
close_unconfirmed_box

# Enter on the focused 開く opens the Open dialog; Escape closes it. The warning box took the
# focus, so 開く is reached from the source field again.
sleep 0.5
click_at "$main" 100 $((menu + 17))
xdotool key Tab Tab Tab Return
for _ in $(seq 600); do [[ "$(titles)" != "DORVANTIK　Pelmarok" ]] && break; sleep 0.05; done
[[ "$(titles)" != "DORVANTIK　Pelmarok" ]] || fail "Enter on 開く opened nothing"
xdotool key Escape
for _ in $(seq 600); do [[ "$(titles)" == "DORVANTIK　Pelmarok" ]] && break; sleep 0.05; done
[[ "$(titles)" == "DORVANTIK　Pelmarok" ]] || fail "the Open dialog stayed: $(titles)"

# バージョン情報: two boxes, one after the other, each owned by the main window (above it,
# with its icon), also the second, which comes while no window is active.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F10 Down Return
for box in first second; do
    owned=
    for _ in $(seq 600); do
        for id in $(visible_windows ""); do
            [[ "$id" == "$main" ]] && continue
            owned=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*' || true)
            [[ -n "$owned" ]] && break 2
        done
        sleep 0.05
    done
    [[ -n "$owned" ]] || fail "the $box version box is not owned by a window: $(titles)"
    ((owned == main)) || fail "the $box version box is owned by $owned, not the main window $main"
    import -window root "$shots/version-$box.png"
    xdotool key Return
    for _ in $(seq 600); do [[ -z "$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null)" ]] && break; sleep 0.05; done
done
for _ in $(seq 600); do [[ "$(titles)" == "DORVANTIK　Pelmarok" ]] && break; sleep 0.05; done
[[ "$(titles)" == "DORVANTIK　Pelmarok" ]] || fail "a version box stayed: $(titles)"
echo "both version boxes owned by the main window"

# 終了: the last item of the menu, reached from the menu bar with the keyboard.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F10 Down Up Return
expect_end "$running" 終了
running=

# At 144 dpi the twips give half as many pixels again.
set_dpi 144
"$wine" "$program" &
running=$!
main=$(wait_for_title "DORVANTIK　Pelmarok") || fail "no main window at 144 dpi"
read -r width height <<<"$(window_size "$main")"
((width == 396 && height > 220)) || fail "at 144 dpi the main window is ${width}x$height"
echo "splash, main window, transfer, error box, exit and a scaled window all as expected"
