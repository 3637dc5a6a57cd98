#!/usr/bin/env bash
# With no drive mapped and a phone's card mounted, one press of Return on the question maps
# drive F to the card, and the same click of 実行 puts the photo on it; other phones' cards
# mounted on the machine change nothing.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"

work=$(mktemp -d)
card="$work/media/MINISD"
pid=
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    mountpoint -q "$card" && umount "$card"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$card" "$work/config"
mount -t tmpfs -o size=8m tmpfs "$card" 2>/dev/null || { echo "SKIP: cannot mount a card here"; exit 77; }
mkdir -p "$card/DCIM/100KKC24"
head -c 200000 /dev/urandom >"$work/photo.jpg"

XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok" 15) || fail "main window did not appear"
type_source_and_execute "$window" "$work/photo.jpg"

question=$(wait_for_window "$pid" "Pelmarok" 10) || fail "no question about the card"
# はい is the default: Return answers it, in the box that has the focus. With other phones' cards
# mounted on this machine the question is a list, and ours, mounted last, is its last entry.
xdotool windowfocus "$question" 2>/dev/null || true
sleep 0.2
xdotool key End
xdotool key Return

for _ in $(seq 100); do
    photos=("$card"/DCIM/100KKC24/KC*.JPG)
    [[ -e "${photos[0]}" ]] && break
    sleep 0.1
done
[[ -e "${photos[0]}" ]] || fail "no photo on the card"
cmp "$work/photo.jpg" "${photos[0]}" || fail "photo differs from its source"
[[ "$(readlink "$work/config/pelmarok/drives/f")" == "$card" ]] ||
    fail "drive f is not mapped to the card: $(ls -l "$work/config/pelmarok/drives" 2>&1)"
kill -0 "$pid" || fail "program ended"
echo "drive F mapped to $card by one answer; $(basename "${photos[0]}") on the card"
