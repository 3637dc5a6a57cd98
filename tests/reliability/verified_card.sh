#!/usr/bin/env bash
# A confirmed photo was read back from the card itself, at every size, and a card that returns
# other bytes keeps nothing: verified_card.sh TOOL STANDIN
set -euo pipefail
tool=$1 standin=$2
source "$(dirname "$0")/standin_mount.sh"
use_private_mounts "$@"

work=$(mktemp -d)
trap remove_standin_work EXIT
camera=$work/card/DCIM/100KKC24

# Marks 4 KiB blocks of a file, by number, for the counterfeit card to return other bytes.
forge_blocks() {
    local file=$1 block
    shift
    for block in "$@"; do
        printf 'FORGED-BLOCK-4K!' | dd of="$file" bs=4096 seek="$block" conv=notrunc status=none
    done
}

mount_standin_card "$standin" 192 --write-mbps 40 --read-mbps 80
echo "card: $standin_fs on a loop device over a FUSE stand-in (40 MB/s write, 80 MB/s read)"
for mib in 1 4 16 64; do
    size=$((mib << 20))
    head -c "$size" /dev/urandom >"$work/source.jpg"
    read -r before _ < <(standin_counts)
    status=$("$tool" "$work/source.jpg" S) || fail "$mib MiB: $status"
    read -r after _ < <(standin_counts)
    [[ "$status" != *warning:* ]] || fail "$mib MiB: saved unconfirmed: $status"
    name=${status:0:12}
    cmp "$work/source.jpg" "$camera/$name" || fail "$mib MiB: $name differs from its source"
    served=$((after - before))
    ((served >= size)) || fail "$mib MiB: only $served bytes were read back from the card"
    echo "$mib MiB: confirmed after $served bytes read from the card ($((served * 100 / size)) %)"
    rm -f "$camera"/*
done
unmount_standin_card
rm -f "$work/backing.img"

mount_standin_card "$standin" 192 --forge
# The first block, one a third in, the last, and many.
declare -A forged=([1]="0" [4]="341" [16]="4095" [64]="$(seq -s ' ' 7 997 16383)")
for mib in 1 4 16 64; do
    head -c $((mib << 20)) /dev/urandom >"$work/source.jpg"
    # shellcheck disable=SC2086
    forge_blocks "$work/source.jpg" ${forged[$mib]}
    if status=$("$tool" "$work/source.jpg" S); then
        fail "$mib MiB on a counterfeit card was confirmed: $status"
    fi
    [[ "$status" == "card returned other data:"* ]] || fail "$mib MiB on a counterfeit card: $status"
    left=$(ls -A "$camera")
    [[ -z "$left" ]] || fail "$mib MiB on a counterfeit card left: $left"
    echo "$mib MiB with forged blocks ${forged[$mib]:0:20}: refused, nothing left"
done
unmount_standin_card
