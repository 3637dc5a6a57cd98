#!/usr/bin/env bash
# The real program in a real X server: type a path, click Execute, find the photo on the card.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"

work=$(mktemp -d)
pid=
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/card/DCIM/100KKC24" "$work/config/pelmarok/drives"
ln -s "$work/card" "$work/config/pelmarok/drives/f"
head -c 300000 /dev/urandom >"$work/photo.jpg"

XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!

window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
read -r width height <<<"$(window_size "$window")"
echo "main window: ${width}x${height}"
[[ "$width" == 264 ]] || fail "window width $width, expected 264"
menu=$((height - 147))
((menu >= 10 && menu <= 40)) || fail "height $height leaves $menu pixels for the menu bar"
read -r minimum maximum <<<"$(size_hints "$window")"
[[ "$minimum" == "${width}x${height}" && "$maximum" == "$minimum" ]] ||
    fail "window can be resized: minimum $minimum, maximum $maximum"

type_source_and_execute "$window" "$work/photo.jpg"

for _ in $(seq 100); do
    photos=("$work"/card/DCIM/100KKC24/KC*.JPG)
    [[ -e "${photos[0]}" ]] && break
    sleep 0.1
done
[[ -e "${photos[0]}" ]] || fail "no photo on the card"
[[ ${#photos[@]} == 1 ]] || fail "${#photos[@]} photos on the card"
name=$(basename "${photos[0]}")
[[ "$name" =~ ^KC[1-4]{6}\.JPG$ ]] || fail "photo name $name"
cmp "$work/photo.jpg" "${photos[0]}" || fail "photo differs from its source"
kill -0 "$pid" || fail "program ended"
echo "photo $name matches its source byte for byte"

# メニュー, then 終了 past the separator: the program ends without a question.
click_at "$window" 20 $((menu / 2))
sleep 0.3
xdotool key Down Down Return
expect_end "$pid" 終了
((exit_status == 0)) || fail "program ended with status $exit_status"
pid=
echo "終了 ended the program"
