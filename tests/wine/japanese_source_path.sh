#!/usr/bin/env bash
# The Windows transfer driver takes a source path in Japanese: japanese_source_path.sh BUILD WINE TOOL
set -euo pipefail
build=$1 wine=$2 tool=$3
here=$(dirname "$0")
sources=$(mktemp -d)
trap 'rm -rf "$sources"' EXIT
mkdir -p "$sources/写真"
head -c 5000 /dev/urandom >"$sources/写真/花の写真.jpg"
output=$(bash "$here/run_with_cards.sh" "$build" "$wine" "$tool" "Z:$sources/写真/花の写真.jpg" F)
echo "$output"
[[ "$output" =~ KC[1-4]{6}\.JPG ]] || { echo "FAIL: no photo saved" >&2; exit 1; }
