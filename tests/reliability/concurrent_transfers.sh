#!/usr/bin/env bash
# Two programs transferring into one camera folder at once neither fail nor lose a photo:
# concurrent_transfers.sh TOOL local|fat [TRANSFERS_EACH]
set -euo pipefail
tool=$1 card=$2 each=${3:-150}
source "$(dirname "$0")/fat_mount.sh"
[[ "$card" == fat ]] && use_private_mounts "$@"

work=$(mktemp -d)
trap remove_work EXIT
mkdir -p "$work/sources"
if [[ "$card" == fat ]]; then
    mount_fat_card
    drive=M camera="$work/mnt/DCIM/100KKC24"
else
    mkdir -p "$work/card/DCIM/100KKC24" "$work/config/pelmarok/drives"
    ln -s "$work/card" "$work/config/pelmarok/drives/f"
    export XDG_CONFIG_HOME="$work/config"
    drive=F camera="$work/card/DCIM/100KKC24"
fi

# Each program sends its own files, every one of them different.
for program in a b; do
    for i in $(seq "$each"); do
        printf '%s %s %s' "$program" "$i" "$(head -c 2000 /dev/urandom | base64 -w0)" \
            >"$work/sources/$program-$i.jpg"
    done
done
transfers() {
    local program=$1 failures=0 i
    for i in $(seq "$each"); do
        "$tool" "$work/sources/$program-$i.jpg" "$drive" >>"$work/$program.log" ||
            failures=$((failures + 1))
    done
    echo "$failures" >"$work/$program.failures"
}
start=$(date +%s%N)
transfers a &
first=$!
transfers b
wait "$first"
elapsed=$((($(date +%s%N) - start) / 1000000))

failures=$(($(cat "$work/a.failures") + $(cat "$work/b.failures")))
echo "$((2 * each)) transfers in $elapsed ms, $failures failed"
if ((failures > 0)); then
    grep -hv 'という名前で保存しました' "$work/a.log" "$work/b.log" | head -5 >&2
    fail "$failures transfers failed"
fi
left=$(ls "$camera" | grep -Ev '^KC[1-4]{6}\.JPG$' || true)
[[ -z "$left" ]] || fail "left in the camera folder: $left"
photos=$(ls "$camera" | wc -l)
[[ "$photos" == $((2 * each)) ]] || fail "$photos photos for $((2 * each)) transfers"
# Every photo is one of the sources, and every source is on the card once.
declare -A seen
for photo in "$camera"/*; do
    key=$(head -c 40 "$photo" | tr -d '\0' | cut -d' ' -f1-2)
    [[ -z "${seen[$key]:-}" ]] || fail "$key is on the card twice"
    seen[$key]=1
    cmp -s "$photo" "$work/sources/${key/ /-}.jpg" || fail "$(basename "$photo") is not $key"
done
echo "$photos photos, each its source byte for byte, no temporary left"
[[ "$card" == fat ]] && check_fat_image
exit 0
