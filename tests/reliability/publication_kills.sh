#!/usr/bin/env bash
# A transfer killed at any step of its copy leaves no empty or partial photo, neither right after
# the kill (a card pulled then) nor once the next transfer has run, on a folder with an exclusive
# rename and on FAT through FUSE, which has neither that rename nor hard links:
# publication_kills.sh TOOL local|fat
set -euo pipefail
tool=$1 card=$2
source "$(dirname "$0")/fat_mount.sh"
[[ "$card" == fat ]] && use_private_mounts "$@"

work=$(mktemp -d)
trap remove_work EXIT
if [[ "$card" == fat ]]; then
    mount_fat_card
    drive=M camera="$work/mnt/DCIM/100KKC24"
    steps="created written flushed locked renamed"
else
    mkdir -p "$work/card/DCIM/100KKC24" "$work/config/pelmarok/drives"
    ln -s "$work/card" "$work/config/pelmarok/drives/f"
    export XDG_CONFIG_HOME="$work/config"
    drive=F camera="$work/card/DCIM/100KKC24"
    steps="created written flushed renamed"
fi
# Two chunks, so that a kill after the first write leaves a partial temporary.
head -c $((1536 * 1024)) /dev/urandom >"$work/killed.jpg"
echo "next" >"$work/next.jpg"

for step in $steps; do
    status=0
    PELMAROK_KILL_AT=$step "$tool" "$work/killed.jpg" "$drive" >/dev/null || status=$?
    [[ "$status" == 137 ]] || fail "the transfer was not killed after '$step' (status $status)"
    for file in "$camera"/KC*; do
        [[ -e "$file" ]] || continue
        cmp -s "$file" "$work/killed.jpg" || cmp -s "$file" "$work/next.jpg" ||
            fail "$(basename "$file") is empty or partial right after a kill after '$step'"
    done
    "$tool" "$work/next.jpg" "$drive" >/dev/null || fail "the transfer after '$step' failed"
    for file in "$camera"/*; do
        name=$(basename "$file")
        [[ "$name" =~ ^KC[1-4]{6}\.JPG$ ]] || fail "'$name' left after a kill after '$step'"
        cmp -s "$file" "$work/killed.jpg" || cmp -s "$file" "$work/next.jpg" ||
            fail "$name is empty or partial after a kill after '$step'"
    done
    echo "killed after '$step': $(ls "$camera" | wc -l) photos, all whole"
done
[[ "$card" == fat ]] && check_fat_image
exit 0
