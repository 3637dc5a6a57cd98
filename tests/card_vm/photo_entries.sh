#!/usr/bin/env bash
# On the kernel's own vfat, as a phone reads the card: a saved photo is the 8.3 entry
# KCdddddd JPG with no long-name entry, dated as its source, and the card stays clean. On an
# SDXC card's exFAT, through the kernel's exfat, the photo is saved whole and fsck.exfat finds
# the card clean.
#   photo_entries.sh TRANSFER_TOOL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$1
source "$here/../support/script_helpers.sh"
need_commands mkfs.fat fsck.fat mmd python3 mkfs.exfat fsck.exfat

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 2 GB miniSD as a phone formats it, sparse.
make_camera_card "$work/card.img" 1960M -F 16 -n MINISD
# A 64 GB SDXC card, sparse; its camera folder is made in the guest.
truncate -s 59600M "$work/sdxc.img"
mkfs.exfat -n SDXC "$work/sdxc.img" >/dev/null

cat >"$work/guest_script.sh" <<'GUEST'
mount_card vfat
map_drive f
random_file /tmp/photo.jpg 3000000
touch -d "2026-12-18 10:20:30" /tmp/photo.jpg
answer=$(transfer /tmp/photo.jpg F) || fail "transfer: $answer"
echo "$answer"
name=$(saved_name "$answer")
[ -n "$name" ] || fail "no photo named in: $answer"
cmp /tmp/photo.jpg "/card/DCIM/100KKC24/$name" || fail "$name differs from its source"
unmount_card
echo "$name" >/out/name

mount_card exfat "" /dev/sdxc /sdxc
mkdir -p /sdxc/DCIM/100KKC24
map_drive g /sdxc
answer=$(transfer /tmp/photo.jpg G) || fail "transfer onto exFAT: $answer"
echo "exFAT: $answer"
name=$(saved_name "$answer")
unmount_card /sdxc
mount_card exfat "" /dev/sdxc /sdxc
cmp /tmp/photo.jpg "/sdxc/DCIM/100KKC24/$name" || fail "$name on exFAT differs from its source"
[ "$(ls /sdxc/DCIM/100KKC24)" = "$name" ] || fail "the exFAT folder holds: $(ls /sdxc/DCIM/100KKC24)"
unmount_card /sdxc
GUEST

status=0
bash "$here/run_guest.sh" --card "$work/card.img" --script "$work/guest_script.sh" \
    --bin "$tool" --out "$work/out" --disk "sdxc=$work/sdxc.img" || status=$?
((status == 0)) || exit "$status"
name=$(cat "$work/out/name")
entries=$(python3 "$here/fat_entries.py" "$work/card.img" DCIM/100KKC24)
echo "$entries"
stored="${name%.JPG} JPG"
grep -q "^$stored - 2026-12-18 10:20:30 [0-9]* 3000000\$" <<<"$entries" ||
    fail "no plain 8.3 entry '$stored' dated 2026-12-18 10:20:30 of 3000000 bytes"
[[ $(wc -l <<<"$entries") == 1 ]] || fail "the folder holds more than the photo"
fsck.fat -n "$work/card.img" || fail "fsck.fat finds the card damaged"
echo "saved as the 8.3 entry $stored; fsck.fat is clean"
fsck.exfat -n "$work/sdxc.img" >/dev/null || fail "fsck.exfat finds the SDXC card damaged"
echo "exFAT: saved whole; fsck.exfat is clean"
