#!/usr/bin/env bash
set -euo pipefail
generator=$1 resources=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$generator" "$out"
for picture in logo.bmp pelmarok.ico pelmarok.png; do
    cmp "$out/$picture" "$resources/$picture"
done
echo "pictures match their generator"
