#!/usr/bin/env bash
# What a Linux transfer killed at any step leaves on a card, the next transfer by the Windows
# build repairs: no temporary stays, and every photo is whole. On a local folder, which renames
# exclusively, and on FAT through FUSE, which does not. Also what earlier versions left when
# killed while publishing by a ready name and a claim.
# leftovers_across_builds.sh BUILD WINE WINDOWS_TOOL LINUX_TOOL local|fat
set -euo pipefail
build=$1 wine=$2 windows_tool=$3 linux_tool=$4 card=$5
source "$(dirname "$0")/../reliability/fat_mount.sh"
source "$(dirname "$0")/wine_prefix.sh"
[[ "$card" == fat ]] && use_private_mounts "$@"
[[ -x "$linux_tool" ]] || skip "needs the transfer tool of a Linux build (PELMAROK_HOST_TRANSFER_TOOL)"

work=$(mktemp -d)
devices="$WINEPREFIX/dosdevices"
cleanup() {
    set +e
    rm -f "$devices/m:"
    remove_work
}
trap cleanup EXIT
if [[ "$card" == fat ]]; then
    mount_fat_card
    top="$work/mnt" steps="created written flushed locked renamed"
else
    mkdir -p "$work/card/DCIM/100KKC24" "$work/config/pelmarok/drives"
    ln -s "$work/card" "$work/config/pelmarok/drives/m"
    export XDG_CONFIG_HOME="$work/config"
    top="$work/card" steps="created written flushed renamed"
fi
camera="$top/DCIM/100KKC24"
prepare_prefix
rm -f "$devices/m:"
ln -s "$top" "$devices/m:"
# Two chunks, so that a kill after the first write leaves a partial temporary.
head -c $((1536 * 1024)) /dev/urandom >"$work/killed.jpg"
echo "next" >"$work/next.jpg"
echo "whole" >"$work/whole.jpg"

transfer_on_windows() {
    local output
    output=$("$wine" "$windows_tool" "Z:$work/next.jpg" M 2>&1) ||
        fail "the Windows transfer after $1 failed: $output"
}

# Every name is a photo's, and every photo is one of the sources, whole.
check_card() {
    local file name
    for file in "$camera"/*; do
        [[ -e "$file" ]] || continue
        name=$(basename "$file")
        [[ "$name" =~ ^KC[1-4]{6}\.JPG$ ]] || fail "'$name' left after $1"
        cmp -s "$file" "$work/killed.jpg" || cmp -s "$file" "$work/next.jpg" ||
            cmp -s "$file" "$work/whole.jpg" || fail "$name is empty or partial after $1"
    done
}

for step in $steps; do
    status=0
    PELMAROK_KILL_AT=$step "$linux_tool" "$work/killed.jpg" M >/dev/null || status=$?
    [[ "$status" == 137 ]] || fail "the Linux transfer was not killed after '$step' ($status)"
    transfer_on_windows "a Linux kill after '$step'"
    check_card "a Linux kill after '$step'"
    echo "killed after '$step': $(ls "$camera" | wc -l) photos, all whole"
done

# An earlier version killed once its temporary was ready, and once it had claimed its name.
cp "$work/whole.jpg" "$camera/PR123412.TMP"
cp "$work/whole.jpg" "$camera/PR123413.TMP"
: >"$camera/KC123413.JPG"
transfer_on_windows "an earlier version's kill"
check_card "an earlier version's kill"
cmp -s "$camera/KC123413.JPG" "$work/whole.jpg" || fail "the claimed photo was not finished"
[[ ! -e "$camera/KC123412.JPG" ]] || fail "a photo that had not claimed its name was finished"
echo "an earlier version's leftovers: repaired"
[[ "$card" == fat ]] && check_fat_image
exit 0
