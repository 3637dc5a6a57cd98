#!/usr/bin/env bash
# fusefat on a loop device, as it mounts a card in a reader: what the card itself holds when a
# photo is confirmed, and what the program makes of fusefat's other ways. fusefat is one FUSE
# card among the tests; no promise rests on it alone.
#   fusefat_card.sh TOOL STANDIN
set -euo pipefail
tool=$1 standin=$2
source "$(dirname "$0")/fat_mount.sh"
source "$(dirname "$0")/standin_mount.sh"
use_private_mounts "$@"
chain="python3 $(dirname "$0")/fat_chain.py"
command -v python3 >/dev/null || fail "python3 is not installed"

work=$(mktemp -d)
# As remove_work, with the stand-in below the last card.
remove_all() {
    set +e
    mountpoint -q "$work/mnt" && { timeout 30 fusermount -u "$work/mnt" || fusermount -uz "$work/mnt"; }
    [[ -n "${driver:-}" ]] && kill "$driver" 2>/dev/null
    [[ -n "${fat_loop:-}" ]] && losetup -d "$fat_loop" 2>/dev/null
    mountpoint -q "$work/fuse" && { timeout 30 fusermount3 -u "$work/fuse" || fusermount3 -uz "$work/fuse"; }
    [[ -n "${standin_driver:-}" ]] && kill "$standin_driver" 2>/dev/null
    rm -rf "$work"
}
trap remove_all EXIT
camera=$work/mnt/DCIM/100KKC24
mkdir -p "$work/sources"
head -c 3200000 /dev/urandom >"$work/sources/photo.jpg"

# A photo is confirmed only once the card holds it: the card's image at that moment, as a pulled
# card or a power cut would leave it, is clean and holds the photo byte for byte.
mount_fat_card_on_loop 64 16
read -r read_before _ < <(fat_loop_sectors)
status=$("$tool" "$work/sources/photo.jpg" M) || fail "transfer: $status"
cp "$work/card.img" "$work/pulled.img"
read -r read_after _ < <(fat_loop_sectors)
[[ "$status" != *warning:* ]] || fail "saved unconfirmed: $status"
name=${status:0:12}
fsck.fat -n "$work/pulled.img" >/dev/null || fail "the card as it stood when $name was confirmed is damaged"
MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/pulled.img" "::DCIM/100KKC24/$name" "$work/back.jpg" ||
    fail "the card did not hold $name when it was confirmed"
cmp "$work/sources/photo.jpg" "$work/back.jpg" || fail "the card held other bytes for $name"
echo "confirmed photo on the card at once; $(((read_after - read_before) / 2)) KiB read from the device"

# More than fusefat's 2 GiB: refused before anything reaches the card.
truncate -s $(((1 << 31) + 1)) "$work/sources/over2gib.jpg"
before=$(ls "$camera")
read -r _ written_before < <(fat_loop_sectors)
if status=$("$tool" "$work/sources/over2gib.jpg" M); then fail "more than 2 GiB accepted"; fi
read -r _ written_after < <(fat_loop_sectors)
[[ "$status" == "too large for the card:"*"fusefat"* ]] || fail "more than 2 GiB reported as: $status"
[[ "$(ls "$camera")" == "$before" ]] || fail "more than 2 GiB left: $(ls "$camera")"
((written_after == written_before)) || fail "more than 2 GiB wrote $((written_after - written_before)) sectors"
echo "more than 2 GiB refused as too large for fusefat, nothing written"

# The driver ends while the photo is read back: the read it was asked for is answered
# ECONNABORTED (103), or ENOTCONN where part of it had been answered, as are the calls after
# it; each is a pulled card.
head -c 40000000 /dev/urandom >"$work/sources/large.jpg"
"$tool" "$work/sources/large.jpg" M >"$work/out" &
copy=$!
# The driver is held still, time and again, until the copy is found waiting for it in a read.
reading=
for _ in $(seq 3000); do
    kill -0 "$copy" 2>/dev/null || break
    kill -STOP "$driver"
    if grep -qs 'fuse_direct_io\|fuse_file_read_iter' /proc/"$copy"/task/*/stack; then
        reading=1
        break
    fi
    kill -CONT "$driver"
    sleep 0.005
done
[[ -n "$reading" ]] || fail "the copy was not found reading back through the driver"
kill -KILL "$driver"
wait "$driver" 2>/dev/null || true
driver=
if wait "$copy"; then fail "saved although the driver ended: $(cat "$work/out")"; fi
[[ "$(cat "$work/out")" == "card removed:"* ]] || fail "the driver's end reported as: $(cat "$work/out")"
echo "the driver's end during the read-back told as a pulled card"
timeout 30 fusermount -u "$work/mnt" || fail "the ended driver's mount did not go within 30 s"
unmount_fat_card
rm -f "$work/card.img"

# A leftover whose chain runs into a free cluster: fusefat reads only its first cluster, and
# removing it zeroes FAT[0]. It is left, and the card is to be checked.
prepare_fat_card_on_loop 64 16
{ printf 'LEFTOVER-CHAIN!!'; head -c 872432 /dev/urandom; } >"$work/leftover"
MTOOLS_SKIP_CHECK=1 mcopy -i "$fat_loop" "$work/leftover" ::DCIM/100KKC24/PL111111.TMP 2>/dev/null ||
    fail "the leftover could not be made"
$chain break "$fat_loop" 'LEFTOVER-CHAIN!!' >/dev/null
heads=$($chain heads "$fat_loop")
start_fusefat "$fat_loop"
if status=$("$tool" "$work/sources/photo.jpg" M); then fail "saved beside a broken leftover: $status"; fi
[[ "$status" == "card needs checking:"*"PL111111.TMP"*"ディスクチェック"* ]] ||
    fail "a broken leftover reported as: $status"
[[ "$(ls "$camera")" == "PL111111.TMP" ]] || fail "the camera folder holds: $(ls "$camera")"
timeout 30 fusermount -u "$work/mnt" || fail "the FAT card did not unmount within 30 s"
wait "$driver" || fail "fusefat ended badly"
driver=
[[ "$($chain heads "$fat_loop")" == "$heads" ]] || fail "FAT[0] changed: $($chain heads "$fat_loop")"
echo "a leftover fusefat cannot read whole is left, the card to be checked; FAT[0] intact"
unmount_fat_card
rm -f "$work/card.img"

# A card that tells 0 free blocks (fusefat on a small FAT32 volume) is no full card: a photo goes
# on, and a refusal is told with both of its possible causes.
mount_fat_card_on_loop 256 32
[[ "$(stat -f -c %a "$work/mnt")" == 0 ]] || fail "this card now tells its free space: test another"
status=$("$tool" "$work/sources/photo.jpg" M) || fail "onto a card telling 0 free blocks: $status"
blockdev --setro "$fat_loop"
status=$("$tool" "$work/sources/photo.jpg" M) && fail "saved onto a read-only device: $status"
blockdev --setrw "$fat_loop"
[[ "$status" == "card read-only:"*"空き容量を知らせない"* ]] ||
    fail "a refusal on a card telling 0 free blocks reported as: $status"
echo "0 free blocks: a photo saved; a refusal told as full or write-protected, never as full"
unmount_fat_card
rm -f "$work/card.img"

# A counterfeit card under fusefat: the read-back reaches it, past the cache of its device.
serve_standin "$standin" 64 --forge
mount_fat_card_on_loop 64 16 "$work/fuse/card.img"
cp "$work/sources/photo.jpg" "$work/sources/forged.jpg"
printf 'FORGED-BLOCK-4K!' | dd of="$work/sources/forged.jpg" bs=4096 seek=260 conv=notrunc status=none
if status=$("$tool" "$work/sources/forged.jpg" M); then fail "confirmed on a counterfeit card: $status"; fi
[[ "$status" == "card returned other data:"* ]] || fail "a counterfeit card reported as: $status"
[[ -z "$(ls -A "$camera")" ]] || fail "a counterfeit card kept: $(ls -A "$camera")"
echo "a counterfeit card under fusefat caught, nothing kept"
unmount_fat_card
timeout 30 fusermount3 -u "$work/fuse" || fail "the stand-in did not unmount within 30 s"
wait "$standin_driver" || fail "the stand-in ended badly: $(cat "$work/standin.log")"
standin_driver=
