#!/usr/bin/env bash
# The real program copying onto a slow card: the window repaints while it copies; Escape
# mid-copy cancels it and the program goes on; a terminate signal or a close request mid-copy
# ends the program without finishing the copy. Each leaves the card as it was:
# slow_copy_e2e.sh PROGRAM SLOW_CARD_LIBRARY CLOSE_WINDOW
set -euo pipefail
program=$1 slow_card=$2 close_window=$3
source "$(dirname "$0")/x11_helpers.sh"

work=$(mktemp -d)
pid=
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
camera="$work/card/DCIM/100KKC24"
mkdir -p "$camera" "$work/config/pelmarok/drives"
ln -s "$work/card" "$work/config/pelmarok/drives/f"
head -c $((40 * 1024 * 1024)) /dev/urandom >"$work/large.jpg"

# Starts the program and a copy of 40 chunks at 150 ms each, and waits until it is under way.
start_copy() {
    start_slow_copy "$work/card" "$work/large.jpg"
}

# Another copy in the running program, once 実行 is enabled again: the window takes input again
# only when it has heard that the cancelled copy ended, which a loaded machine is slow to tell.
copy_again() {
    wait_for_execute_enabled "$window" || fail "実行 was not enabled again after the cancel"
    type_source_and_execute "$window" "$work/large.jpg"
    wait_for_copy_start "$camera" || fail "the copy did not start within a minute"
}

# The program ends and leaves the card as it was: it did not finish the copy first. An end waits
# 1.5 s for the cancel; a machine too loaded to finish it by then may leave the temporary alone,
# as a power cut would, for the next transfer to clear. Never a photo, and never sooner.
expect_end_and_empty_card() {
    local what=$1 started took
    started=$(date +%s%N)
    expect_end "$pid" "$what"
    took=$((($(date +%s%N) - started) / 1000000))
    pid=
    left=$(ls -A "$camera")
    [[ -z "$left" ]] && return
    [[ "$left" =~ ^PL[0-9]+\.TMP$ ]] && ((took >= 1500)) ||
        fail "$what left on the card, the program ending after $took ms: $left"
    echo "$what: the cancel had not finished 1.5 s on; its temporary is left, as after a power cut"
    rm "$camera/$left"
}

status_line() {
    LC_ALL=C.UTF-8 import -window "$window" -crop "250x17+8+$((menu + 128))" png:- | md5sum
}

start_copy
sleep 1
first=$(status_line)
sleep 1
second=$(status_line)
[[ "$first" != "$second" ]] || fail "the status line did not change during the copy"
echo "the window repainted its status line during the copy"
# The click left the focus on 実行, which the copy disables.
xdotool key Escape
# The cancel waits for the chunk being written; the limit is for a cancel that never ends.
for _ in $(seq 1200); do
    [[ -z "$(ls -A "$camera")" ]] && break
    sleep 0.05
done
[[ -z "$(ls -A "$camera")" ]] || fail "Escape left on the card: $(ls -A "$camera")"
kill -0 "$pid" || fail "Escape ended the program"
echo "Escape mid-copy: cancelled, the card as it was, the program goes on"

copy_again
kill -TERM "$pid"
expect_end_and_empty_card "SIGTERM"
echo "SIGTERM mid-copy: the program ended and the card is as it was"

start_copy
"$close_window" "$window"
expect_end_and_empty_card "a close request"
echo "a close request mid-copy: the program ended and the card is as it was"
