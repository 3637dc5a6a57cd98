#!/usr/bin/env bash
# The real Windows program under Wine copying onto a slow card: Escape mid-copy cancels it and
# the program goes on; a close request mid-copy ends the program. Both leave the card as it was.
# The end of the session (a logoff, a shutdown) asked mid-copy is refused until the photo is saved.
# cancel_e2e.sh BUILD WINE PROGRAM SLOW_CARD_LIBRARY
set -euo pipefail
build=$1 wine=$2 program=$3 slow_card=$4
here=$(dirname "$0")
source "$here/wine_prefix.sh"
source "$here/../e2e/x11_helpers.sh"

start_desktop_session
trap end_desktop_session EXIT
camera="$cards/f/DCIM/100KKC24"
head -c $((16 * 1024 * 1024)) /dev/urandom >"$sources/large.jpg"

# Every chunk written to the card waits 150 ms: a copy of 16 chunks lasts seconds.
LD_PRELOAD="$slow_card" SLOW_CARD_DIR="$cards" SLOW_CARD_MS=150 "$wine" "$program" &
running=$!
main=$(wait_for_window "" "DORVANTIK　Pelmarok") || fail "no main window; windows: $(visible_windows "")"
menu=$(menu_height "$main")

start_copy() {
    type_source_and_execute "$main" "Z:${sources//\//\\}\\large.jpg" End shift+Home
    wait_for_copy_start "$camera" ||
        fail "the copy did not start within a minute; on the card: $(ls -A "$camera")"
}

card_is_empty_soon() {
    for _ in $(seq 60); do
        [[ -z "$(ls -A "$camera")" ]] && return
        sleep 0.05
    done
    fail "$1 left on the card: $(ls -A "$camera")"
}

start_copy
xdotool key Escape
card_is_empty_soon "Escape"
sleep 0.5
[[ -z "$(ls -A "$camera")" ]] || fail "the copy went on after Escape: $(ls -A "$camera")"
kill -0 "$running" || fail "Escape ended the program"
import -window root "$shots/cancelled.png"
echo "Escape mid-copy: cancelled, the card as it was, the program goes on"

start_copy
if "$wine" wineboot --end-session; then
    fail "the session was let end mid-copy"
fi
kill -0 "$running" || fail "the end of the session ended the program mid-copy"
# The copy goes on to its end, which the read-back's doubt under Wine confirms with a warning.
box=$(wait_for_window "" Pelmarok) ||
    fail "the copy did not end once the session's end was refused; on the card: $(ls -A "$camera")"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
for _ in $(seq 100); do
    visible_windows "" | grep -qx "$box" || break
    sleep 0.05
done
! visible_windows "" | grep -qx "$box" || fail "the warning box stayed"
photo=$(compgen -G "$camera/KC*.JPG") ||
    fail "no photo after the session's end was refused; on the card: $(ls -A "$camera")"
cmp "$photo" "$sources/large.jpg" || fail "the photo differs from its source"
[[ $(ls -A "$camera") == "${photo##*/}" ]] || fail "beside the photo: $(ls -A "$camera")"
rm "$photo"
echo "the end of the session asked mid-copy: refused, the photo saved whole, the program goes on"

start_copy
xdotool key alt+F4
expect_end "$running" "a close request mid-copy"
running=
card_is_empty_soon "a close request"
echo "a close request mid-copy: the program ended and the card is as it was"
