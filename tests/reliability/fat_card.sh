#!/usr/bin/env bash
# Transfers onto a real FAT16 file system mounted through FUSE, then checks the image offline.
set -euo pipefail
tool=$1
source "$(dirname "$0")/fat_mount.sh"
use_private_mounts "$@"

work=$(mktemp -d)
trap remove_work EXIT
mkdir -p "$work/sources" "$work/back"
mount_fat_card

declare -A sources
for size in 0 1 5000 1048576 3000001; do
    head -c "$size" /dev/urandom >"$work/sources/photo-$size.jpg"
    status=$("$tool" "$work/sources/photo-$size.jpg" M) || fail "transfer of $size bytes: $status"
    name=${status:0:12}
    [[ "$name" =~ ^KC[1-4]{6}\.JPG$ ]] || fail "status line: $status"
    sources[$name]="$work/sources/photo-$size.jpg"
done
echo "${#sources[@]} photos written through the FAT driver's fallback rename"

# Larger than what is left on the card: refused, and nothing of it stays.
free=$(df -B1 --output=avail "$work/mnt" | tail -n 1)
head -c $((free + 1048576)) /dev/urandom >"$work/sources/huge.jpg"
before=$(ls "$work/mnt/DCIM/100KKC24" | sort)
if status=$("$tool" "$work/sources/huge.jpg" M); then fail "a file larger than the card was accepted"; fi
[[ "$status" == "card full:"* ]] || fail "full card reported as: $status"
after=$(ls "$work/mnt/DCIM/100KKC24" | sort)
[[ "$before" == "$after" ]] || fail "full card left files behind: $after"
echo "full card refused cleanly"

# 4 GiB and more cannot go onto FAT: refused before anything is written.
truncate -s 4G "$work/sources/4gib.jpg"
if status=$("$tool" "$work/sources/4gib.jpg" M); then fail "a 4 GiB file was accepted"; fi
[[ "$status" == "too large for the card:"* ]] || fail "4 GiB onto FAT reported as: $status"
after=$(ls "$work/mnt/DCIM/100KKC24" | sort)
[[ "$before" == "$after" ]] || fail "the 4 GiB file left files behind: $after"
echo "4 GiB refused at once, naming FAT's limit"

check_fat_image
# The mount point stays, without its card.
if status=$("$tool" "$work/sources/photo-1.jpg" M); then fail "saved with no card mounted"; fi
[[ "$status" == "card not inserted:"* ]] || fail "an empty mount point reported as: $status"
echo "an empty mount point: told that no card is in it"

# fusefat leaves the second FAT entry at 0x8000 where mtools wants 0xFFFF; fsck.fat has judged
# the image, so mtools may skip its own checks.
export MTOOLS_SKIP_CHECK=1
for name in "${!sources[@]}"; do
    mcopy -n -i "$work/card.img" "::DCIM/100KKC24/$name" "$work/back/$name"
    cmp "${sources[$name]}" "$work/back/$name" || fail "$name differs from its source"
done
listed=$(mdir -b -i "$work/card.img" ::DCIM/100KKC24 | wc -l)
[[ "$listed" == "${#sources[@]}" ]] || fail "$listed files in the camera folder"
echo "image clean; every photo reads back byte for byte"
