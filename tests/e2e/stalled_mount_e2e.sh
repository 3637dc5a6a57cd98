#!/usr/bin/env bash
# With a FUSE mount whose driver is stopped, 実行 with a drive that names no card searches the
# mounts for a phone's card: the search waits in that mount's driver on a thread of its own, and
# the window answers Escape and a close request, the program ending within 2 s all the same:
# stalled_mount_e2e.sh PROGRAM CLOSE_WINDOW
set -euo pipefail
program=$1 close_window=$2
source "$(dirname "$0")/x11_helpers.sh"
source "$(dirname "$0")/../reliability/fat_mount.sh"
# The stopped mount is the test's own: no other test's search for a card meets it.
use_private_mounts "$@"

work=$(mktemp -d)
pid=
# Goes on past a failing step: the driver, ours alone, always answers again and is unmounted.
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
    [[ -n "${driver:-}" ]] && kill -CONT "$driver" 2>/dev/null
    [[ -n "$pid" ]] && wait "$pid" 2>/dev/null
    remove_work
}
trap cleanup EXIT
mount_fat_card
head -c 100000 /dev/urandom >"$work/photo.jpg"

status_line() {
    LC_ALL=C.UTF-8 import -window "$window" -crop "250x17+8+$((menu + 128))" png:- | md5sum
}

# A thread of the program waiting for an answer from a FUSE driver.
waits_in_fuse() {
    local task
    for task in /proc/"$pid"/task/*; do
        [[ "$(cat "$task/wchan" 2>/dev/null)" == *fuse* || "$(cat "$task/wchan" 2>/dev/null)" == request_wait_answer ]] &&
            return 0
    done
    return 1
}

# Drive F names nothing: the search for a card follows 実行.
XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok" 15) || fail "main window did not appear"
menu=$(menu_height "$window")
kill -STOP "$driver"
type_source_and_execute "$window" "$work/photo.jpg"
for _ in $(seq 200); do
    waits_in_fuse && break
    sleep 0.05
done
waits_in_fuse || fail "no look at the stopped mount within 10 s of 実行"
echo "a thread of the program waits in the stopped driver"

searching=$(status_line)
xdotool key Escape
escaped=$(date +%s%N)
answered=
for _ in $(seq 40); do
    [[ "$(status_line)" != "$searching" ]] && { answered=1; break; }
    sleep 0.05
done
[[ -n "$answered" ]] || fail "the window did not answer Escape within 2 s"
echo "Escape answered after $((($(date +%s%N) - escaped) / 1000000)) ms, the mount still stopped"
[[ -z "$(wait_for_window "$pid" "Pelmarok" 0)" ]] || fail "a question came after Escape"

"$close_window" "$window"
wait_for_exit "$pid" 2 || fail "the program did not end within 2 s of a close request"
((exit_status == 0)) || fail "the program ended with status $exit_status"
echo "closed: the program ended after $((($(date +%s%N) - escaped) / 1000000)) ms from Escape"
pid=
kill -CONT "$driver"
unmount_fat_card
