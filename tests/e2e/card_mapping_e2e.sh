#!/usr/bin/env bash
# With no drive mapped and phones' cards mounted, the card picked by its name in the question
# maps drive F, and the same click of 実行 puts the photo on it; the other cards get nothing.
# In a mount namespace of its own, so that no card mounted meanwhile by anyone else is offered.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"
use_private_mounts "$@"

work=$(mktemp -d)
# Names no other card on the machine has: the question is answered by the test's own.
ours="PELCARD$$" theirs="PELOTHER$$"
card="$work/media/$ours" other="$work/media/$theirs"
pid=
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    mountpoint -q "$card" && umount "$card"
    mountpoint -q "$other" && umount "$other"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$card" "$other" "$work/config"
# Another phone's card, mounted first, so that the question is always a list.
for mount_point in "$other" "$card"; do
    mount -t tmpfs -o size=8m tmpfs "$mount_point" 2>/dev/null || skip "cannot mount a card here"
    mkdir -p "$mount_point/DCIM/100KKC24"
done
head -c 200000 /dev/urandom >"$work/photo.jpg"

XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
type_source_and_execute "$window" "$work/photo.jpg"

question=$(wait_for_window "$pid" "Pelmarok") || fail "no question about the card"
xdotool windowfocus "$question" 2>/dev/null || true
for _ in $(seq 200); do
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$question" ]] && break
    sleep 0.05
done
# The list of cards has the focus: typing the start of an entry picks it, はい is the default.
# shellcheck disable=SC2046
xdotool key --delay 50 U300C $(keys_for "$ours") Return

for _ in $(seq 600); do
    photos=("$card"/DCIM/100KKC24/KC*.JPG)
    [[ -e "${photos[0]}" ]] && break
    sleep 0.1
done
[[ -e "${photos[0]}" ]] || fail "no photo on the card picked: $(ls -A "$other/DCIM/100KKC24")"
cmp "$work/photo.jpg" "${photos[0]}" || fail "photo differs from its source"
[[ -z "$(ls -A "$other/DCIM/100KKC24")" ]] || fail "the other card got: $(ls -A "$other/DCIM/100KKC24")"
[[ "$(readlink "$work/config/pelmarok/drives/f")" == "$card" ]] ||
    fail "drive f is not mapped to the card: $(ls -l "$work/config/pelmarok/drives" 2>&1)"
kill -0 "$pid" || fail "program ended"
echo "drive F mapped to $card by its name; $(basename "${photos[0]}") on the card, none on the other"
