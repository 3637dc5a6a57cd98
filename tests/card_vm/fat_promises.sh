#!/usr/bin/env bash
# The card's promises on the kernel's own FAT driver, in one guest boot, on a card formatted as
# a phone formats it (FAT16: a 2 GB miniSD; FAT32: an 8 GB SDHC), served at a card's rate:
#   - every saved photo is the 8.3 entry KCdddddd JPG, no long name, dated as its source, byte
#     for byte its source; mtools lists the card without MTOOLS_SKIP_CHECK; fsck.fat -n is
#     clean after 50 transfers and all that follows;
#   - the read-back is served by the card: 100 % of a 1, 4, 16 and 64 MiB photo's sectors are
#     read from the device after they were written (counted by nbdkit's log filter);
#   - a transfer killed after each named step leaves no empty or partial KC, and the next
#     transfer clears what it left;
#   - a file of 4 GiB is refused before anything is written;
#   - in a folder of 4095 photos the one free name is found and the photo saved.
#   fat_promises.sh 16|32 TRANSFER_TOOL
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bits=$1 tool=$2
source "$here/../support/script_helpers.sh"
need_commands mkfs.fat fsck.fat mmd mdir mcopy python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Sparse images, formatted as phones format them.
if [[ "$bits" == 16 ]]; then
    make_camera_card "$work/card.img" 1960M -F 16 -s 64 -n MINISD
else
    make_camera_card "$work/card.img" 7600M -F 32 -s 64 -n SDHC
fi
# A second card, alike, whose camera folder holds every camera name but KC342131.JPG.
cp --sparse=always "$work/card.img" "$work/crowded.img"
python3 "$here/fill_folder.py" "$work/crowded.img" DCIM/100KKC24 KC342131.JPG

cat >"$work/guest_script.sh" <<'GUEST'
camera=/card/DCIM/100KKC24
mount_card vfat
map_drive f
sum_of() { md5sum <"$1" | cut -d' ' -f1; }
written_sectors() { awk '{ print $7 }' "/sys/block/$(basename "$(readlink /dev/card)")/stat"; }

# Saves SOURCE, checks it on the card and notes it for the host's checks: name, size, date,
# checksum.
save() {
    answer=$(transfer "$1" F) || fail "transfer of $1: $answer"
    name=$(saved_name "$answer")
    [ -n "$name" ] || fail "no photo named in: $answer"
    cmp "$1" "$camera/$name" || fail "$name differs from $1"
    echo "$name $(stat -c %s "$1") $(date -u -r "$1" '+%Y-%m-%d %H:%M:%S') $(sum_of "$1")" >>/out/saved
}

# What must hold on the card at any moment: every KC file is whole, one of the sources.
only_whole_photos() {
    for photo in "$camera"/KC*; do
        [ -e "$photo" ] || continue
        sum=$(sum_of "$photo")
        grep -q " $sum\$" /tmp/sums || fail "$1: ${photo##*/} is no whole source ($(stat -c %s "$photo") bytes)"
    done
}

uptime_ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }
phase() { echo "== $* ($(($(date +%s) - guest_start)) s)"; }
guest_start=$(date +%s)
phase "the read-back, at card sizes"
for mib in 1 4 16 64; do
    dd if=/dev/urandom of=/tmp/read$mib.jpg bs=1M count=$mib 2>/dev/null
    touch -d "2026-12-18 09:00:00" /tmp/read$mib.jpg
    save /tmp/read$mib.jpg
    echo "$name" >>/out/read_back
    rm /tmp/read$mib.jpg
done

phase "50 transfers"
i=0
while [ $i -lt 50 ]; do
    i=$((i + 1))
    head -c $((i * 7919 % 300000 + 1)) /dev/urandom >/tmp/p$i.jpg
    touch -d "2026-$((i % 12 + 1))-$((i % 28 + 1)) $((i % 24)):$((i % 60)):$((i * 2 % 60))" /tmp/p$i.jpg
    save /tmp/p$i.jpg
done
cut -d' ' -f1 /out/saved | sort | uniq -d | grep . && fail "a name was given twice"

phase "killed after each step"
head -c 5000000 /dev/urandom >/tmp/killed.jpg
# FAT keeps times to 2 s: the sources' are even.
touch -d "2026-12-18 08:00:00" /tmp/killed.jpg
echo "x $(sum_of /tmp/killed.jpg)" >/tmp/sums
cut -d' ' -f5 /out/saved | sed 's/^/x /' >>/tmp/sums
for step in created written flushed locked renamed; do
    ls "$camera" | grep '^KC' >/tmp/before || true
    before=$(wc -l </tmp/before)
    answer=$(transfer /tmp/killed.jpg F "$step") && status=0 || status=$?
    only_whole_photos "killed after $step"
    after=$(ls "$camera" | grep -c '^KC' || true)
    echo "killed after $step (status $status): KC files $before -> $after, left: $(ls "$camera" | grep -v '^KC' | tr '\n' ' ')"
    # An exclusive rename never takes the folder's lock: that step is not on vfat's way.
    if [ "$step" = locked ] && [ $status -eq 0 ]; then
        name=$(saved_name "$answer")
        echo "$name 5000000 $(date -u -r /tmp/killed.jpg '+%Y-%m-%d %H:%M:%S') $(sum_of /tmp/killed.jpg)" >>/out/saved
        continue
    fi
    [ $status -ne 0 ] || fail "the transfer was not killed after $step: $answer"
    if [ "$step" = renamed ]; then
        [ $after -eq $((before + 1)) ] || fail "killed after its rename, the photo is not there"
        name=$(ls "$camera" | grep '^KC' | grep -vxFf /tmp/before)
        echo "$name 5000000 $(date -u -r /tmp/killed.jpg '+%Y-%m-%d %H:%M:%S') $(sum_of /tmp/killed.jpg)" >>/out/saved
    else
        [ $after -eq $before ] || fail "killed after $step, a photo appeared"
    fi
    head -c 1000 /dev/urandom >/tmp/next.jpg
    touch -d "2026-12-18 08:00:02" /tmp/next.jpg
    echo "x $(sum_of /tmp/next.jpg)" >>/tmp/sums
    save /tmp/next.jpg
    ls "$camera" | grep -v '^KC' | grep . && fail "after the kill at $step the next transfer left: $(ls "$camera" | grep -v '^KC')"
    only_whole_photos "after the next transfer"
done

phase "4 GiB"
truncate -s 4G /tmp/huge.jpg
sync
before=$(written_sectors)
answer=$(transfer /tmp/huge.jpg F) && fail "a 4 GiB file was saved: $answer"
echo "$answer"
echo "$answer" | grep -q '^too large for the card: .*4 GB以上' || fail "not refused as too large: $answer"
sync
[ "$(written_sectors)" = "$before" ] || fail "the refused file wrote $(($(written_sectors) - before)) sectors"
ls "$camera" | grep -v '^KC' | grep . && fail "the refused file left something"
rm /tmp/huge.jpg

phase "a folder of 4095 photos"
# Its 4095 photos were written on the host: made through vfat under emulation, each create
# scanning the whole folder, they would take many minutes.
mount_card vfat "" /dev/crowded /crowded
map_drive g /crowded
[ "$(ls /crowded/DCIM/100KKC24 | wc -l)" -eq 4095 ] || fail "the crowded folder holds $(ls /crowded/DCIM/100KKC24 | wc -l) files"
head -c 200000 /dev/urandom >/tmp/last.jpg
start=$(uptime_ms)
answer=$(transfer /tmp/last.jpg G) || fail "into the crowded folder: $answer"
echo "$answer"
[ "$(saved_name "$answer")" = KC342131.JPG ] || fail "not saved under the one free name KC342131.JPG"
cmp /tmp/last.jpg /crowded/DCIM/100KKC24/KC342131.JPG || fail "the photo in the crowded folder differs"
echo "the free name found and saved in $(($(uptime_ms) - start)) ms"
answer=$(transfer /tmp/last.jpg G) && fail "a photo was saved into a full folder: $answer"
echo "$answer"
[ "$(ls /crowded/DCIM/100KKC24 | wc -l)" -eq 4096 ] || fail "the full folder changed"
unmount_card /crowded
unmount_card
phase "done"
GUEST

status=0
bash "$here/run_guest.sh" --card "$work/card.img" --script "$work/guest_script.sh" \
    --bin "$tool" --out "$work/out" --memory 768 --disk "crowded=$work/crowded.img" \
    --filter "log logfile=$work/card.log" --filter "rate rate=160M" || status=$?
((status == 0)) || exit "$status"

image=$work/card.img
entries=$(python3 "$here/fat_entries.py" "$image" DCIM/100KKC24)
echo "the camera folder holds $(wc -l <<<"$entries") entries"
checked=0
while read -r name size day time sum; do
    stored="${name%.JPG} JPG"
    grep -q "^$stored - $day $time [0-9]* $size\$" <<<"$entries" ||
        fail "$name: no plain 8.3 entry '$stored' of $size bytes dated $day $time: $(grep "^${name%.JPG}" <<<"$entries")"
    [[ "$(env -u MTOOLS_SKIP_CHECK mcopy -n -i "$image" "::DCIM/100KKC24/$name" - | md5sum | cut -d' ' -f1)" == "$sum" ]] ||
        fail "$name read from the image differs from its source"
    checked=$((checked + 1))
done <"$work/out/saved"
echo "$checked photos: plain 8.3 entries, no long names, dated as their sources, byte for byte"
grep -q ' lfn ' <<<"$entries" && fail "long-name entries in the camera folder"
env -u MTOOLS_SKIP_CHECK mdir -i "$image" ::DCIM/100KKC24 >/dev/null ||
    fail "mtools refuses the card without MTOOLS_SKIP_CHECK"
echo "mtools lists the card without MTOOLS_SKIP_CHECK"

shares=$(python3 "$here/read_back_share.py" "$work/card.log" "$image" DCIM/100KKC24 $(cat "$work/out/read_back"))
echo "read back from the card after being written (1, 4, 16, 64 MiB):" $shares
while read -r name share; do
    [[ "$share" == 100.0 ]] || fail "only $share % of $name was read back from the card"
done <<<"$shares"

fsck.fat -n "$image" || fail "fsck.fat finds the card damaged"
fsck.fat -n "$work/crowded.img" >/dev/null || fail "fsck.fat finds the crowded card damaged"
python3 "$here/fat_entries.py" "$work/crowded.img" DCIM/100KKC24 | grep -q '^KC342131 JPG - ' ||
    fail "no plain 8.3 entry KC342131 JPG in the crowded folder"
echo "fsck.fat -n is clean on both cards"
