#!/usr/bin/env bash
# Drive letters linked by hand, as a user makes them, to a card on the kernel's own vfat, in one
# guest boot: a link to the card's DCIM or camera folder, a relative one and one through another
# link each name the card and take the photo; a folder of the computer's is told as no card, the
# card's own folder once it is unmounted as no card inserted, and a link to a card not yet
# mounted as a drive not found, which takes the photo once the card is mounted there.
#   drive_links.sh TRANSFER_TOOL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for command in mkfs.fat fsck.fat mmd; do
    command -v "$command" >/dev/null || fail "$command is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
truncate -s 32M "$work/card.img"
mkfs.fat -F 16 -n MINISD "$work/card.img" >/dev/null
mmd -i "$work/card.img" ::DCIM ::DCIM/100KKC24

cat >"$work/guest_script.sh" <<'GUEST'
drives=$HOME/.config/pelmarok/drives
mkdir -p "$drives" /pictures /media
echo "a note" >/pictures/note.txt
head -c 300000 /dev/urandom >/tmp/photo.jpg
mount_card vfat
ln -s /card/DCIM "$drives/d"
ln -s /card/dcim/100kkc24/ "$drives/c"
# From /root/.config/pelmarok/drives.
ln -s ../../../../card/DCIM "$drives/r"
ln -s /card/DCIM /root/sd
ln -s /root/sd "$drives/l"
ln -s /pictures "$drives/p"
ln -s /media/MINISD/DCIM "$drives/u"

# expect LETTER PATTERN: one press of 実行 on the drive, whose answer, its lines joined,
# matches the pattern.
expect() {
    answer=$(transfer /tmp/photo.jpg "$1") || true
    echo "$1 -> $(readlink "$drives/$(echo "$1" | tr A-Z a-z)"): $answer"
    echo "$answer" | tr '\n' ' ' | grep -q "$2" || fail "drive $1 is not told as /$2/"
}
# saved_on LETTER FOLDER: the photo is saved through the drive, into the card's camera folder.
saved_on() {
    expect "$1" '^KC[1-4]*\.JPGという名前で保存しました。'
    name=$(saved_name "$answer")
    cmp /tmp/photo.jpg "$2/DCIM/100KKC24/$name" || fail "drive $1 saved no $name on $2"
}
for letter in D C R L; do saved_on "$letter" /card; done
expect P '^drive not a card: ドライブ P（/pictures）は電話のminiSDではありません'
expect U '^drive not found: ドライブ U が見つかりません.*「/media/MINISD」を指して'
photos=$(ls /card/DCIM/100KKC24 | wc -l)
[ "$photos" -eq 4 ] || fail "the card holds $photos photos, not 4"
unmount_card
expect D '^card not inserted: ドライブ D（/card）にminiSDが入っていません'
expect L '^card not inserted: ドライブ L（/card）にminiSDが入っていません'
[ -z "$(ls -A /card)" ] || fail "the empty mount point got: $(ls -A /card)"
[ -z "$(ls -A /pictures | grep -v note.txt)" ] || fail "the pictures got: $(ls -A /pictures)"
mount_card vfat "" /dev/card /media/MINISD
saved_on U /media/MINISD
unmount_card /media/MINISD
GUEST

status=0
bash "$here/run_guest.sh" --card "$work/card.img" --script "$work/guest_script.sh" \
    --bin "$tool" --out "$work/out" || status=$?
((status == 0)) || exit "$status"
fsck.fat -n "$work/card.img" >/dev/null || fail "fsck.fat finds the card damaged"
photos=$(mdir -b -i "$work/card.img" ::DCIM/100KKC24 | wc -l)
((photos == 5)) || fail "the card holds $photos photos, not 5"
echo "hand-made links to the card's folders take the photo; the rest are told truly"
