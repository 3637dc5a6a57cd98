#!/usr/bin/env bash
# Two programs publishing onto one card through fusefat, which can only rename by replacing, so
# that they publish one at a time under the camera folder's lock. The first one's flushes take
# 6 s each: it holds the lock for three of them, longer than the 10 s after which a copy that
# moves nothing is said to wait for a silent card, while it moves on all the same. The second
# one, waiting for it (the main window's procedures on the console):
#   - says that another copy is saving, never that the card does not answer, and saves its photo;
#   - says that the card does not answer once the first one stops moving (stopped, as a copy
#     held by a silent card is), and that another copy is saving once it moves on again;
#   - goes on at once when the first one is killed holding the lock.
# lock_wait.sh WINDOW_TOOL SLOW_CARD_LIBRARY
set -euo pipefail
window_tool=$1 slow_card=$2
source "$(dirname "$0")/fat_mount.sh"
use_private_mounts "$@"

work=$(mktemp -d)
holder= waiter=
cleanup() {
    set +e
    [[ -n "$holder" ]] && kill -KILL "$holder" 2>/dev/null
    [[ -n "$waiter" ]] && kill -KILL "$waiter" 2>/dev/null
    remove_work
}
trap cleanup EXIT
mount_fat_card
camera="$work/mnt/DCIM/100KKC24"
logs="$work/logs"
mkdir -p "$logs" "$work/sources"
waiting="ほかのコピーが保存中です。待っています…"
silent="miniSDが応答しません。待っています…"

# Waits until the line is in the program's log, and prints the milliseconds it gives it; the
# limit is for a program that never gets there.
wait_for_status() {
    local log=$1 text=$2 pid=$3 line
    for _ in $(seq 1200); do
        line=$(grep -F -m1 "status: $text" "$log" || true)
        [[ -n "$line" ]] && { echo "${line%% *}"; return 0; }
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "never said 「$text」: $(cat "$log")"
}

# Starts the first program with the card's flushes slowed (the card's image, too, which it
# flushes through fusefat's device), and waits until it has published its photo: it then holds
# the lock for the flushes that follow.
start_holder() {
    local name=$1 before
    head -c 300000 /dev/urandom >"$work/sources/$name.jpg"
    before=$(ls "$camera" | grep -c '^KC' || true)
    SLOW_CARD_DIR="$work/" SLOW_CARD_MS=0 SLOW_CARD_SYNC_MS=6000 LD_PRELOAD="$slow_card" \
        "$window_tool" "$work/sources/$name.jpg" M >"$logs/$name.log" 2>&1 &
    holder=$!
    for _ in $(seq 1200); do
        (($(ls "$camera" | grep -c '^KC' || true) > before)) && return 0
        kill -0 "$holder" 2>/dev/null || fail "the first program ended: $(cat "$logs/$name.log")"
        sleep 0.05
    done
    fail "the first program published nothing within a minute"
}

# The second program, not slowed, and its wait for the lock.
start_waiter() {
    local name=$1
    head -c 300000 /dev/urandom >"$work/sources/$name.jpg"
    "$window_tool" "$work/sources/$name.jpg" M >"$logs/$name.log" 2>&1 &
    waiter=$!
    waiting_at=$(wait_for_status "$logs/$name.log" "$waiting" "$waiter")
}

# The program ends with its photo saved; sets saved_at to the milliseconds of its end.
expect_saved() {
    local name=$1 pid=$2 line
    wait_for_exit "$pid" 120 || fail "$name still runs 2 minutes on: $(cat "$logs/$name.log")"
    line=$(grep ' done: ' "$logs/$name.log") || fail "$name did not end: $(cat "$logs/$name.log")"
    [[ "$line" == *"という名前で保存しました。" ]] || fail "$name: $line"
    local photo=${line#* done: }
    photo=${photo%%という名前*}
    cmp -s "$camera/$photo" "$work/sources/$name.jpg" || fail "$photo is not $name's source"
    saved_at=${line%% *}
}

# 1. The first one moves on for longer than the stall time.
start_holder first
start_waiter second
first=$holder
expect_saved second "$waiter"
waiter=
grep -F "$silent" "$logs/second.log" && fail "the waiting copy called the card silent"
waited=$((saved_at - waiting_at + 1000))
# The stall time is counted from the last byte moved, a second before the waiting was told.
((waited > 11000)) || fail "the second copy waited only $waited ms for the lock, not long enough to show anything"
expect_saved first "$first"
holder=
echo "waited $waited ms for another copy that moved on, and said so all along"

# 2. The first one stops, and goes on again.
start_holder third
start_waiter fourth
kill -STOP "$holder"
wait_for_status "$logs/fourth.log" "$silent" "$waiter" >/dev/null
kill -CONT "$holder"
for _ in $(seq 1200); do
    sed -n "/$silent/,\$p" "$logs/fourth.log" | grep -qF "status: $waiting" && break
    sleep 0.05
done
sed -n "/$silent/,\$p" "$logs/fourth.log" | grep -qF "status: $waiting" ||
    fail "the waiting copy did not say again what it waited for: $(cat "$logs/fourth.log")"
expect_saved fourth "$waiter"
waiter=
expect_saved third "$holder"
holder=
echo "a holder that stopped was told as a silent card, and its going on as another copy saving"

# 3. The first one is killed holding the lock.
start_holder fifth
start_waiter sixth
killed_at=$(date +%s%N)
{
    kill -KILL "$holder"
    wait "$holder" || true
} 2>/dev/null
holder=
expect_saved sixth "$waiter"
waiter=
echo "the lock of a killed holder went with it: saved $((($(date +%s%N) - killed_at) / 1000000)) ms after the kill"
grep -F "$silent" "$logs/sixth.log" && fail "the copy that waited for a killed holder called the card silent"
photos=$(ls "$camera" | grep -cE '^KC[1-4]{6}\.JPG$')
((photos == 6)) || fail "$photos photos for six transfers: $(ls "$camera")"
left=$(ls "$camera" | grep -vE '^KC[1-4]{6}\.JPG$' || true)
[[ -z "$left" ]] || fail "left in the camera folder: $left"
check_fat_image
