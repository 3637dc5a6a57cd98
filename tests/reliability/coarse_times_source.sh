#!/usr/bin/env bash
# A source on a file system whose times move only once a second (ext2 with 128-byte inodes),
# rewritten in place at the same size while it is copied, within the second of its last change,
# so that its size and times say nothing: the transfer is refused as edited, and nothing is kept.
#   coarse_times_source.sh TOOL SLOW_CARD_LIBRARY
set -euo pipefail
tool=$1 slow_card=$2

source "$(dirname "$0")/../support/script_helpers.sh"
use_private_mounts "$@"

[[ $(id -u) == 0 ]] || skip "needs root to mount an ext2 image"
[[ -c /dev/loop-control ]] || skip "needs /dev/loop-control"
for command in mkfs.ext2 losetup mountpoint; do
    command -v "$command" >/dev/null || fail "$command is not installed"
done
grep -qw ext2 /proc/filesystems || modprobe ext2 2>/dev/null || grep -qw ext4 /proc/filesystems ||
    skip "the kernel mounts no ext2"

work=$(mktemp -d)
pid= loop=
cleanup() {
    set +e
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
    mountpoint -q "$work/source" && umount "$work/source"
    [[ -n "$loop" ]] && losetup -d "$loop"
    rm -rf "$work"
}
trap cleanup EXIT
camera=$work/card/DCIM/100KKC24
mkdir -p "$work/source" "$camera" "$work/config/pelmarok/drives"
ln -s "$work/card" "$work/config/pelmarok/drives/c"

truncate -s 64M "$work/source.img"
mkfs.ext2 -q -I 128 "$work/source.img" 2>/dev/null || fail "mkfs.ext2 failed"
loop=$(losetup --find --show "$work/source.img") || skip "no loop device could be set up"
mount -t ext2 "$loop" "$work/source" 2>/dev/null || mount "$loop" "$work/source" ||
    fail "the ext2 image did not mount"
source=$work/source/photo.jpg
head -c 4096 /dev/urandom >"$source"
[[ $(stat -c %y "$source") == *.000000000* ]] || fail "the source's times are finer than a second"

# Each 1 MiB written to the card waits 200 ms: the copy of 8 MiB takes about 1.6 s.
attempt() {
    # From the start of a second, so that the rewrite falls within it on an unloaded machine.
    local second
    second=$(date +%s)
    while [[ $(date +%s) == "$second" ]]; do sleep 0.005; done
    head -c $((8 << 20)) /dev/urandom >"$source"
    local before
    before=$(stat -c '%Y %Z %s' "$source")
    XDG_CONFIG_HOME="$work/config" LD_PRELOAD="$slow_card" SLOW_CARD_DIR="$work/card" \
        SLOW_CARD_MS=200 "$tool" "$source" C >"$work/status" &
    pid=$!
    # Under way once its temporary holds the first chunk.
    local started=
    for _ in $(seq 1000); do
        if [[ -n $(find "$camera" -name 'PL*.TMP' -size +0 2>/dev/null) ]]; then
            started=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    [[ -n "$started" ]] || fail "the copy never started: $(cat "$work/status")"
    head -c $((8 << 20)) /dev/urandom | dd of="$source" conv=notrunc,fsync status=none
    kill -0 "$pid" 2>/dev/null || fail "the copy ended before the source was rewritten"
    local after
    after=$(stat -c '%Y %Z %s' "$source")
    local result=0
    wait "$pid" || result=$?
    pid=
    [[ $result == 1 ]] || fail "a source rewritten mid-copy was saved: $(cat "$work/status")"
    grep -q '^source changed: .*変更' "$work/status" || fail "not told as edited: $(cat "$work/status")"
    local left
    left=$(ls -A "$camera")
    [[ -z "$left" ]] || fail "the refused copy left: $left"
    # Only a rewrite its times do not show proves the bytes were compared.
    [[ "$before" == "$after" ]]
}

for try in 1 2 3 4 5; do
    if attempt; then
        echo "a source rewritten at the same size within the second of its times: refused, nothing kept (try $try)"
        exit 0
    fi
    echo "try $try: the rewrite fell into the next second; again"
done
fail "no rewrite fell within the second of the source's last change in 5 tries"
