#!/usr/bin/env bash
# Cards that fail a transfer, on the kernel's own vfat, in one guest boot:
#   - a counterfeit card, which returns other bytes for 64 KiB a third into the photo, is
#     refused with the counterfeit message and keeps nothing;
#   - a card full to the cluster: a photo one byte larger than the space left is refused as
#     too large for the space and leaves the card as it was; one of exactly that space is saved.
#   card_faults.sh TRANSFER_TOOL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$1
source "$here/../support/script_helpers.sh"
need_commands mkfs.fat fsck.fat mmd mdir python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_camera_card "$work/counterfeit.img" 1960M -F 16 -s 64 -n MINISD
# The photo takes the clusters after the two folders', in order: its bytes from 1 MiB on are
# the counterfeit's.
export COUNTERFEIT_IMAGE=$work/counterfeit.img COUNTERFEIT_SIZE=65536
COUNTERFEIT_OFFSET=$(python3 -c "
import sys; sys.path.insert(0, '$here')
from fat_entries import Fat
fat = Fat('$work/counterfeit.img')
print(fat.data_start + (4 - 2) * fat.sector * fat.per_cluster + 1024 * 1024)")
export COUNTERFEIT_OFFSET

# A small card, 2 KiB clusters.
make_camera_card "$work/small.img" 32M -F 16 -s 4 -n SMALL

cat >"$work/guest_script.sh" <<'GUEST'
camera=/card/DCIM/100KKC24
mount_card vfat
map_drive f
echo "== a counterfeit card"
head -c 3145728 /dev/urandom >/tmp/photo.jpg
answer=$(transfer /tmp/photo.jpg F) && fail "the counterfeit card was taken for good: $answer"
echo "$answer"
echo "$answer" | grep -q '^card returned other data: .*コピー元と違う' || fail "not told as a card that returns other data"
[ -z "$(ls -A "$camera")" ] || fail "the counterfeit card keeps: $(ls -A "$camera")"
unmount_card
mount_card vfat
[ -z "$(ls -A "$camera")" ] || fail "mounted again, the counterfeit card holds: $(ls -A "$camera")"
unmount_card

echo "== a card full to the cluster"
small=/small/DCIM/100KKC24
mount_card vfat "" /dev/small /small
map_drive g /small
cluster=$(stat -f -c %S /small)
free=$(stat -f -c %a /small)
left=8
dd if=/dev/zero of=/small/filler bs="$cluster" count=$((free - left)) 2>/dev/null
sync
[ "$(stat -f -c %a /small)" -eq $left ] || fail "$(stat -f -c %a /small) clusters free, not $left"
head -c $((left * cluster + 1)) /dev/urandom >/tmp/over.jpg
answer=$(transfer /tmp/over.jpg G) && fail "a photo larger than the space was saved: $answer"
echo "$answer"
echo "$answer" | grep -q '^card full: .*空き容量が足りない' || fail "not told as a full card"
[ -z "$(ls -A "$small")" ] || fail "the refused photo left: $(ls -A "$small")"
[ "$(stat -f -c %a /small)" -eq $left ] || fail "the refused photo left $(stat -f -c %a /small) clusters free"
head -c $((left * cluster)) /dev/urandom >/tmp/exact.jpg
answer=$(transfer /tmp/exact.jpg G) || fail "a photo of exactly the space left: $answer"
echo "$answer"
name=$(saved_name "$answer")
cmp /tmp/exact.jpg "$small/$name" || fail "$name differs from its source"
[ "$(stat -f -c %a /small)" -eq 0 ] || fail "$(stat -f -c %a /small) clusters left after the exact photo"
unmount_card /small
mount_card vfat "" /dev/small /small
cmp /tmp/exact.jpg "$small/$name" || fail "mounted again, $name differs from its source"
unmount_card /small
echo "$name" >/out/exact
GUEST

status=0
bash "$here/run_guest.sh" --plugin "sh $here/counterfeit_card.sh" --disk "small=$work/small.img" \
    --script "$work/guest_script.sh" --bin "$tool" --out "$work/out" || status=$?
((status == 0)) || exit "$status"

entries=$(python3 "$here/fat_entries.py" "$work/counterfeit.img" DCIM/100KKC24)
[[ -z "$entries" ]] || fail "the counterfeit card's camera folder holds: $entries"
name=$(cat "$work/out/exact")
entries=$(python3 "$here/fat_entries.py" "$work/small.img" DCIM/100KKC24)
grep -q "^${name%.JPG} JPG - " <<<"$entries" || fail "no plain 8.3 entry for $name: $entries"
for image in counterfeit small; do
    fsck.fat -n "$work/$image.img" >/dev/null || fail "fsck.fat finds the $image card damaged"
    env -u MTOOLS_SKIP_CHECK mdir -i "$work/$image.img" ::DCIM/100KKC24 >/dev/null ||
        fail "mtools refuses the $image card"
done
echo "both cards: fsck.fat -n clean, listed by mtools"
