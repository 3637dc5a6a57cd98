#!/usr/bin/env bash
# The real program copying onto a FAT card through FUSE whose driver stops answering mid-copy:
# after 10 s the status line says so, Escape shows at once that it is cancelling, and a terminate
# signal or a close request ends the program all the same, its window going while the card is
# still silent:
# stalled_card_e2e.sh PROGRAM SLOW_CARD_LIBRARY CLOSE_WINDOW
set -euo pipefail
program=$1 slow_card=$2 close_window=$3
source "$(dirname "$0")/x11_helpers.sh"
source "$(dirname "$0")/../reliability/fat_mount.sh"
use_private_mounts "$@"

work=$(mktemp -d)
pid=
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
    [[ -n "${driver:-}" ]] && kill -CONT "$driver" 2>/dev/null
    remove_work
}
trap cleanup EXIT
mount_fat_card
# The window starts with drive F.
ln -sfn "$work/mnt" "$work/config/pelmarok/drives/f"
camera="$work/mnt/DCIM/100KKC24"
head -c $((12 * 1024 * 1024)) /dev/urandom >"$work/large.jpg"

status_line() {
    LC_ALL=C.UTF-8 import -window "$window" -crop "250x17+8+$((menu + 128))" png:- | md5sum
}

# Starts the program and a copy slowed to 150 ms a chunk, and stops the card's driver once the
# copy is under way.
start_stalled_copy() {
    start_slow_copy "$work/mnt" "$work/large.jpg"
    sleep 0.7
    kill -STOP "$driver"
    stopped_at=$(date +%s%N)
}

# The program ends after $1 with the card still silent: its window goes (1.5 s after the cancel
# on a quiet machine; the limit is for a window that stays). A thread held in the card's driver
# holds the process even against SIGKILL; it goes once the card answers.
expect_end_with_the_card_silent() {
    local what=$1 start
    start=$(date +%s%N)
    for _ in $(seq 1200); do
        [[ -z "$(visible_windows "$pid")" ]] && ! xwininfo -id "$window" 2>/dev/null | grep -q IsViewable &&
            break
        sleep 0.05
    done
    [[ -z "$(visible_windows "$pid")" ]] && ! xwininfo -id "$window" 2>/dev/null | grep -q IsViewable ||
        fail "the window still shows 60 s after $what with the card silent"
    echo "$what with the card silent: the window went after $((($(date +%s%N) - start) / 1000000)) ms"
    kill -CONT "$driver"
    expect_end "$pid" "the card's answer"
    pid=
}

start_stalled_copy
sleep 1
silent=$(status_line)
sleep 1
[[ "$(status_line)" == "$silent" ]] || fail "the status line moved with the card silent"
# Ten seconds after the last byte moved (a moment before the driver stopped), and not much later,
# the status line says so.
while (($(date +%s%N) - stopped_at < 9000000000)); do sleep 0.2; done
[[ "$(status_line)" == "$silent" ]] || fail "the card was called silent before 10 s"
# The status line changes when a repaint of the window comes: the limits are for one that never
# comes, and the time it took is told.
said=
for _ in $(seq 600); do
    [[ "$(status_line)" != "$silent" ]] && { said=$(status_line); break; }
    sleep 0.1
done
[[ -n "$said" ]] || fail "the status line said nothing after 70 s of a silent card"
echo "the status line said the card is silent $((($(date +%s%N) - stopped_at) / 1000000)) ms after it stopped"
xdotool key Escape
cancelling=
for _ in $(seq 600); do
    [[ "$(status_line)" != "$said" ]] && { cancelling=$(status_line); break; }
    sleep 0.1
done
[[ -n "$cancelling" ]] || fail "Escape showed nothing while the card was silent"
kill -0 "$pid" || fail "Escape ended the program"
echo "Escape with the card silent: the status line shows it at once, the program goes on"
kill -TERM "$pid"
expect_end_with_the_card_silent "SIGTERM"

start_stalled_copy
"$close_window" "$window"
expect_end_with_the_card_silent "a close request"
unmount_fat_card
