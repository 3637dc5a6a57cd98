#!/usr/bin/env bash
set -euo pipefail
generator=$1 resources=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/icons"
"$generator" "$out"
for picture in logo.bmp pelmarok.ico icons/pelmarok-{16,24,32,48,64,128,256}.png; do
    cmp "$out/$picture" "$resources/$picture"
done
[[ $(ls "$resources/icons" | wc -l) == 7 ]] || { echo "pictures not drawn by the generator" >&2; exit 1; }
echo "pictures match their generator"
