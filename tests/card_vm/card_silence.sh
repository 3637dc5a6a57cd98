#!/usr/bin/env bash
# Cards that go away mid-copy, on the kernel's own vfat, in one guest boot, the card at 4 MB/s:
#   - pulled (its disk removed from the machine, as a reader's card taken out): the transfer is told as a pulled card in Japanese; once the
#     card is back it holds no partial photo, the next transfer is clean, and fsck.fat -n finds
#     nothing but the dirty bit that the pulled mount left;
#   - silent (its server paused): the main window's procedures say after 10 s that the card
#     does not answer; a close request ends the program 1.5 s after its cancel, its window
#     first; the process itself goes once the card answers again, and the card holds no
#     partial photo. (The window is the toolkit-free procedures on the console: no desktop runs
#     in the guest.)
#   card_silence.sh TRANSFER_TOOL WINDOW_TOOL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$1 window_tool=$2
source "$here/../support/script_helpers.sh"
need_commands mkfs.fat fsck.fat mmd python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_camera_card "$work/card.img" 1960M -F 16 -s 64 -n MINISD

# What the guest asks of its card from outside.
cat >"$work/hook.sh" <<HOOK
#!/usr/bin/env bash
control() {
    python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.send(sys.argv[2].encode())
s.recv(1)' "$work/pause.sock" "\$1"
}
# The card's reader leaves the machine and comes back, as a card taken out and put in again.
qmp() {
    python3 -c 'import json, socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
f = s.makefile("rw")
f.readline()
for command in ({"execute": "qmp_capabilities"}, json.loads(sys.argv[2])):
    f.write(json.dumps(command) + "\\n")
    f.flush()
    while True:
        answer = json.loads(f.readline())
        if "return" in answer or "error" in answer:
            break
    if "error" in answer:
        sys.exit(answer["error"]["desc"])' "\$QMP_SOCKET" "\$1"
}
case "\$1" in
pull) qmp '{"execute": "device_del", "arguments": {"id": "card-device"}}' ;;
back)
    # The removal ends when the guest has ejected the disk, which may come after its last use,
    # and a loaded machine may take long to get there; until then the disk is still held.
    for _ in \$(seq 1200); do
        qmp '{"execute": "device_add", "arguments": {"driver": "virtio-blk-pci", "drive": "card", "id": "card-device", "serial": "card"}}' 2>"$work/qmp.error" && break
        grep -q -e Duplicate -e 'Permission conflict' "$work/qmp.error" ||
            { cat "$work/qmp.error" >&2; break; }
        sleep 0.1
    done
    ;;
pause) control p ;;
resume) control r ;;
esac
echo "host: \$1 done"
HOOK
chmod +x "$work/hook.sh"

cat >"$work/guest_script.sh" <<'GUEST'
camera=/card/DCIM/100KKC24
uptime_ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }
temporary_size() { stat -c %s "$camera"/PL*.TMP 2>/dev/null | head -n 1; }
# Waits until the copy has put more than BYTES into its temporary.
wait_for_copy() {
    for _ in $(seq 600); do
        [ "$(temporary_size || echo 0)" -gt "$1" ] 2>/dev/null && return 0
        sleep 0.05
    done
    fail "the copy did not get under way"
}
# Waits until the card's disk has gone, or is there again.
wait_for_pull() {
    for _ in $(seq 200); do
        [ -e "/sys/block/$(basename "$(readlink /dev/card)")" ] || return 0
        sleep 0.05
    done
    fail "the card's disk did not go"
}
wait_for_card() {
    rm -f /dev/card
    wait_for_disks card || fail "the card did not come back"
}
no_partial_photo() {
    for photo in "$camera"/KC*; do
        [ -e "$photo" ] || continue
        cmp -s "$photo" /tmp/earlier.jpg || fail "$1: ${photo##*/} is no whole photo"
    done
}
mount_card vfat
map_drive f
head -c 100000 /dev/urandom >/tmp/earlier.jpg
transfer /tmp/earlier.jpg F || fail "the first transfer failed"
head -c $((24 * 1024 * 1024)) /dev/urandom >/tmp/large.jpg

echo "== a card pulled mid-copy"
transfer /tmp/large.jpg F >/tmp/answer 2>&1 &
copy=$!
wait_for_copy $((4 * 1024 * 1024))
ask_host pull || fail "the host did not answer 'pull'"
wait_for_pull
wait $copy && fail "the copy onto a pulled card succeeded: $(cat /tmp/answer)"
cat /tmp/answer
grep -q '^card removed: .*取り外され' /tmp/answer || fail "not told as a pulled card"
umount /card 2>/dev/null || umount -l /card
ask_host back || fail "the host did not answer 'back'"
wait_for_card
mount_card vfat
no_partial_photo "back after the pull"
echo "back: $(ls "$camera" | tr '\n' ' ')"
head -c 200000 /dev/urandom >/tmp/next.jpg
answer=$(transfer /tmp/next.jpg F) || fail "the transfer after the pull: $answer"
echo "$answer"
name=$(saved_name "$answer")
cmp /tmp/next.jpg "$camera/$name" || fail "$name differs from its source"
rm "$camera/$name"
ls "$camera" | grep -v '^KC' | grep . && fail "the next transfer left: $(ls "$camera" | grep -v '^KC')"

echo "== a card that stops answering"
window_tool /tmp/large.jpg F >/tmp/window.log 2>&1 &
window=$!
wait_for_copy $((2 * 1024 * 1024))
# Should a check fail while the card is paused, the guest could not end: its last sync would wait
# for the card for ever.
fail() {
    echo "FAIL: $*"
    echo "@host resume"
    exit 1
}
# The copy waits while the host pauses the card, however long a loaded host takes to get to it.
kill -STOP $window
ask_host pause || fail "the host did not pause the card"
paused=$(uptime_ms)
kill -CONT $window
silent=
for _ in $(seq 300); do
    grep -q '応答しません' /tmp/window.log && { silent=$(uptime_ms); break; }
    sleep 0.1
done
cat /tmp/window.log
[ -n "$silent" ] || fail "the window never said that the card does not answer"
told=$(grep -m1 '応答しません' /tmp/window.log | cut -d' ' -f1)
last=$(grep ' status: ' /tmp/window.log | grep -v '応答しません' | tail -n 1 | cut -d' ' -f1)
echo "told silent $((told - last)) ms after the status last changed, $((silent - paused)) ms after the pause"
# A status line is posted up to 200 ms after the bytes moved, and seen a poll (20 ms) later.
[ $((told - last)) -ge 9750 ] || fail "told silent only $((told - last)) ms after the card last moved"
[ $((silent - paused)) -le 14000 ] || fail "told silent only $((silent - paused)) ms after the card stopped"
closing=$(uptime_ms)
kill -TERM $window
for _ in $(seq 1200); do grep -q 'ended at once' /tmp/window.log && break; sleep 0.05; done
grep -q 'ended at once' /tmp/window.log || fail "a close request did not end the program: $(cat /tmp/window.log)"
echo "a close request ended the program after $(($(uptime_ms) - closing)) ms"
[ $(($(uptime_ms) - closing)) -le 2500 ] || fail "the end took longer than 1.5 s after the cancel"
sleep 1
[ -e /proc/$window ] && echo "the process is still held by the silent card"
ask_host resume || fail "the host did not resume the card"
wait $window 2>/dev/null || true
[ -e /proc/$window ] && fail "the process is still there after the card answered"
echo "the process went once the card answered"
no_partial_photo "after the silent card"
answer=$(transfer /tmp/next.jpg F) || fail "the transfer after the silent card: $answer"
echo "$answer"
ls "$camera" | grep -v '^KC' | grep . && fail "the next transfer left: $(ls "$camera" | grep -v '^KC')"
unmount_card
GUEST

status=0
bash "$here/run_guest.sh" --card "$work/card.img" --script "$work/guest_script.sh" \
    --bin "$tool" --bin "$window_tool" --out "$work/out" --host-hook "$work/hook.sh" --timeout 1200 \
    --filter "pause pause-control=$work/pause.sock" --filter "rate rate=32M" || status=$?
((status == 0)) || exit "$status"
# A card pulled while mounted keeps the dirty bit its mount set, as a real one does until it is
# checked, and may keep clusters the pulled copy had taken but not yet named, in the first FAT
# only, as after a power cut: free space fsck gives back, no photo's. Nothing else may be found.
findings=$(fsck.fat -n "$work/card.img" 2>&1) || true
echo "$findings"
unexpected=$(grep -v -e '^fsck.fat ' -e '^Dirty bit is set' -e 'Automatically removing dirty bit' \
    -e '^Leaving filesystem unchanged' -e ': [0-9]* files, [0-9]*/[0-9]* clusters$' -e '^ *$' \
    -e '^Reclaimed [0-9]* unused clusters\? ([0-9]* bytes)\( in [0-9]* chains\?\)\?\.$' \
    -e '^FATs differ but appear to be intact\.$' -e '^  Using first FAT\.$' <<<"$findings" || true)
[[ -z "$unexpected" ]] || fail "fsck.fat finds the card damaged: $unexpected"
echo "fsck.fat -n finds nothing but what the pulled mount left: its dirty bit, free clusters"
