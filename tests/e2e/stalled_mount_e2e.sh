#!/usr/bin/env bash
# With a FUSE mount whose driver is stopped, 実行 with a drive that names no card searches the
# mounts for a phone's card: the search waits in that mount's driver on a thread of its own, and
# the window answers Escape and a close request, the program ending all the same;
# the folder dialog that follows a search left to its limit does not hold the window either, nor
# does 開く when the folder of the file last picked is on that mount:
# stalled_mount_e2e.sh PROGRAM CLOSE_WINDOW
set -euo pipefail
program=$1 close_window=$2
source "$(dirname "$0")/x11_helpers.sh"
source "$(dirname "$0")/../reliability/fat_mount.sh"
# The stopped mount is the test's own: no other test's search for a card meets it.
use_private_mounts "$@"

work=$(mktemp -d)
pid=
probe=
# Goes on past a failing step: the driver, ours alone, always answers again and is unmounted.
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
    [[ -n "$probe" ]] && kill -KILL "$probe" 2>/dev/null
    [[ -n "${driver:-}" ]] && kill -CONT "$driver" 2>/dev/null
    [[ -n "$pid" ]] && wait "$pid" 2>/dev/null
    [[ -n "${media:-}" ]] && { umount "$media/STOPPED"; umount "$media"; } 2>/dev/null
    remove_work
}
trap cleanup EXIT
mount_fat_card
head -c 100000 /dev/urandom >"$work/photo.jpg"

status_line() {
    LC_ALL=C.UTF-8 import -window "$window" -crop "250x17+8+$((menu + 128))" png:- | md5sum
}

# Whether the thread /proc/PID/task/TID waits for an answer from a FUSE driver.
task_waits_in_fuse() {
    local wchan
    wchan=$(cat "$1/wchan" 2>/dev/null) || return 1
    [[ "$wchan" == *fuse* || "$wchan" == request_wait_answer ]]
}

# A thread of the program waiting for an answer from a FUSE driver.
waits_in_fuse() {
    local task
    for task in /proc/"$pid"/task/*; do
        task_waits_in_fuse "$task" && return 0
    done
    return 1
}

# The window's own thread, which every event of the window waits for.
window_thread_free() {
    ! task_waits_in_fuse "/proc/$pid/task/$pid"
}

# Stops the card's driver, and waits until a look at the card's folder reaches it, past what the
# system has cached of it; the look stays waiting in $probe.
stop_the_card() {
    kill -STOP "$driver"
    for _ in $(seq 1200); do
        [[ -n "$probe" ]] && task_waits_in_fuse "/proc/$probe/task/$probe" && break
        [[ -n "$probe" ]] && ! kill -0 "$probe" 2>/dev/null && probe=
        [[ -z "$probe" ]] && { stat "$work/mnt/." >/dev/null 2>&1 & probe=$!; }
        sleep 0.05
    done
    task_waits_in_fuse "/proc/$probe/task/$probe" || fail "no look at the stopped card reached its driver"
}

# Clicks 開く (Command2 at (208, 8) 49 x 17 below the menu bar) until the Open dialog shows, and
# prints its id: a click that comes while the window is still closing the last dialog may be
# lost. Fails at once when the window's thread waits in the stopped driver.
press_open() {
    local id
    for _ in $(seq 10); do
        click_at "$window" 232 $((menu + 16))
        for _ in $(seq 40); do
            for id in $(visible_windows "$pid"); do
                [[ "$(window_title "$id")" == "開く" ]] && { echo "$id"; return 0; }
            done
            window_thread_free || return 1
            sleep 0.05
        done
    done
    return 1
}

# Types a path into the Open dialog, which has the focus on its file name, and presses Return.
type_into_dialog() {
    local dialog=$1 keys
    keys=$(keys_for "$2") || exit 1
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    # shellcheck disable=SC2086
    xdotool key --clearmodifiers --delay 2 $keys Return
}

# Until the program shows no window with this title, up to $2 seconds.
wait_for_no_window() {
    local title=$1 seconds=$2 id shown
    for _ in $(seq $((seconds * 20))); do
        shown=
        for id in $(visible_windows "$pid"); do
            [[ "$(window_title "$id")" == "$title" ]] && shown=1
        done
        [[ -z "$shown" ]] && return 0
        sleep 0.05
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
# Escape is a shortcut of the window with the keyboard focus, which no window manager gives here.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
escaped=$(date +%s%N)
# A window whose thread waits in the stopped driver never answers; a loaded machine answers late.
answered=
for _ in $(seq 600); do
    [[ "$(status_line)" != "$searching" ]] && { answered=1; break; }
    sleep 0.05
done
[[ -n "$answered" ]] || fail "the window did not answer Escape within 30 s"
echo "Escape answered after $((($(date +%s%N) - escaped) / 1000000)) ms, the mount still stopped"
for id in $(visible_windows "$pid"); do
    [[ "$(window_title "$id")" != "Pelmarok" ]] || fail "a question came after Escape"
done

"$close_window" "$window"
expect_end "$pid" "a close request"
((exit_status == 0)) || fail "the program ended with status $exit_status"
echo "closed: the program ended after $((($(date +%s%N) - escaped) / 1000000)) ms from Escape"
pid=

# Left to its limit, the search leaves the stopped mount out, and its folder dialog opens where
# the desktop mounts the user's media, where the stopped mount is: its list is held by the
# mount, and closing the dialog must not wait for it.
media="/media/$(id -un)"
mkdir -p "$media"
mount -t tmpfs -o size=1m tmpfs "$media"
mkdir -p "$media/STOPPED"
mount --bind "$work/mnt" "$media/STOPPED"
XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok" 15) || fail "main window did not appear"
type_source_and_execute "$window" "$work/photo.jpg"
question=$(wait_for_window "$pid" "Pelmarok" 10) || fail "no question 10 s after 実行"
# はい is the default; a press that came before the box had the focus is pressed again.
chooser=
for _ in $(seq 10); do
    xdotool windowfocus "$question" 2>/dev/null || true
    sleep 0.2
    xdotool key Return
    chooser=$(wait_for_window "$pid" "miniSDのフォルダーを選んでください" 1) && break
done
[[ -n "$chooser" ]] || fail "no folder dialog"
for _ in $(seq 200); do
    waits_in_fuse && break
    sleep 0.05
done
waits_in_fuse || fail "the folder dialog did not look at the stopped mount"
xdotool windowfocus "$chooser" 2>/dev/null || true
sleep 0.2
xdotool key Escape
closed=$(date +%s%N)
error=$(wait_for_window "$pid" "Pelmarok" 30) ||
    fail "the window did not answer within 30 s of the folder dialog's close"
echo "the folder dialog closed and the error shown after $((($(date +%s%N) - closed) / 1000000)) ms"
xdotool windowfocus "$error" 2>/dev/null || true
sleep 0.2
xdotool key Return
"$close_window" "$window"
expect_end "$pid" "a close request"
pid=
# An unmount waits for the driver too.
kill -CONT "$driver"
umount "$media/STOPPED"
umount "$media"
media=

# 開く opens in the folder of the file last picked, here the card. Once the card's driver
# stops, that folder is asked on a thread of its own: the dialog opens in the home folder,
# is used and cancelled, and the program ends, the window's thread never waiting in the driver.
cp "$work/photo.jpg" "$work/mnt/PHOTO.JPG"
XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok" 15) || fail "main window did not appear"
menu=$(menu_height "$window")
dialog=$(press_open) || fail "no Open dialog after 開く"
type_into_dialog "$dialog" "$work/mnt/PHOTO.JPG"
wait_for_no_window "開く" 10 || fail "the Open dialog did not take a file on the card"
# The typed path's list of completions goes with the dialog: left open, it takes the next click.
for _ in $(seq 40); do
    [[ "$(visible_windows "$pid")" == "$window" ]] && break
    sleep 0.05
done
[[ "$(visible_windows "$pid")" == "$window" ]] || fail "a window stays open after the Open dialog"
stop_the_card
for round in cancel choose; do
    pressed=$(date +%s%N)
    dialog=$(press_open) || fail "no Open dialog after 開く, the last folder's driver stopped" \
        "($round; the window's thread $(window_thread_free && echo is free || echo waits in it))"
    echo "the Open dialog showed $((($(date +%s%N) - pressed) / 1000000)) ms after 開く ($round)"
    waits_in_fuse || fail "the Open dialog did not ask the last folder"
    window_thread_free || fail "the window's thread waits in the stopped driver ($round)"
    if [[ $round == cancel ]]; then
        xdotool windowfocus --sync "$dialog" 2>/dev/null || true
        xdotool key Escape
    else
        type_into_dialog "$dialog" "$work/photo.jpg"
    fi
    wait_for_no_window "開く" 30 || fail "the Open dialog did not close ($round)"
    window_thread_free || fail "the window's thread waits in the stopped driver after $round"
done
"$close_window" "$window"
expect_end "$pid" "a close request"
((exit_status == 0)) || fail "the program ended with status $exit_status"
pid=
kill -CONT "$driver"
wait "$probe" 2>/dev/null
probe=

# The dialog settings that the user's Qt programs share may name the stopped card as the last
# folder and in the history: the first 開く of a run opens all the same.
printf '[FileDialog]\nhistory=file://%s\nlastVisited=file://%s\n' "$work/mnt" "$work/mnt" \
    >"$work/config/QtProject.conf"
XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok" 15) || fail "main window did not appear"
menu=$(menu_height "$window")
stop_the_card
dialog=$(press_open) || fail "no Open dialog after 開く, the shared settings naming the stopped card" \
    "(the window's thread $(window_thread_free && echo is free || echo waits in it))"
window_thread_free || fail "the window's thread waits in the stopped driver (shared settings)"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
wait_for_no_window "開く" 30 || fail "the Open dialog did not close (shared settings)"
echo "the first 開く of a run opened with the shared dialog settings naming the stopped card"
"$close_window" "$window"
expect_end "$pid" "a close request"
pid=
kill -CONT "$driver"
wait "$probe" 2>/dev/null
probe=
unmount_fat_card
