#!/usr/bin/env bash
# The Windows version record goes through the cross toolchain's resource compiler.
set -euo pipefail
script=$1 version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
x86_64-w64-mingw32-windres --input-format=rc --output-format=res -c 65001 \
    -i "$script" -o "$out/pelmarok.res"
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n'; }
res=$(od -An -tx1 "$out/pelmarok.res" | tr -d ' \n')
for text in 'JPG画像をAU電話に移動させるのを楽にしたものです。' 'FileVersion' "$version" '041104b0'; do
    [[ "$res" == *"$(utf16 "$text")"* ]] || { echo "missing in the resource: $text" >&2; exit 1; }
done
# FILEVERSION 1,0,0,0: the fixed block after its signature 0xFEEF04BD.
[[ "$res" == *"bd04effe000001000000010000000000"* ]] || { echo "file version is not 1.0.0.0" >&2; exit 1; }
echo "version resource compiled"
