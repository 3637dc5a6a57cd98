#!/usr/bin/env bash
# The Windows transfer driver takes a source path in Japanese, and one longer than MAX_PATH:
# source_paths.sh BUILD WINE TOOL
set -euo pipefail
build=$1 wine=$2 tool=$3
here=$(dirname "$0")
sources=$(mktemp -d)
trap 'set +e; rm -rf "$sources"' EXIT
transfer() {
    local output
    output=$(bash "$here/run_with_cards.sh" "$build" "$wine" "$tool" "$1" F)
    echo "$output"
    [[ "$output" =~ KC[1-4]{6}\.JPG ]] || { echo "FAIL: no photo saved from $1" >&2; exit 1; }
}
mkdir -p "$sources/写真"
head -c 5000 /dev/urandom >"$sources/写真/花の写真.jpg"
transfer "Z:$sources/写真/花の写真.jpg"

deep=$sources
for i in 1 2 3; do deep="$deep/$(printf 'folder%d-%0100d' "$i" 0)"; done
mkdir -p "$deep"
head -c 5000 /dev/urandom >"$deep/hana.jpg"
windows="Z:${deep//\//\\}\\hana.jpg"
((${#windows} > 260)) || { echo "FAIL: the long path is only ${#windows} characters" >&2; exit 1; }
transfer "$windows"
