#!/usr/bin/env bash
# A transfer killed part-way leaves no photo behind, and the next transfer clears its temporary.
set -euo pipefail
tool=$1
source "$(dirname "$0")/../support/script_helpers.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
camera="$work/card/DCIM/100KKC24"
mkdir -p "$camera" "$work/config/pelmarok/drives"
ln -s "$work/card" "$work/config/pelmarok/drives/f"
export XDG_CONFIG_HOME="$work/config"
echo "earlier photo" >"$camera/KC111111.JPG"
echo "the phone's notes" >"$camera/NOTES.TMP"
head -c $((400 * 1024 * 1024)) /dev/urandom >"$work/large.jpg"
echo "small" >"$work/small.jpg"

"$tool" "$work/large.jpg" F >/dev/null &
pid=$!
# Killed once the temporary holds some, but not all, of the bytes.
size=
for _ in $(seq 2000); do
    size=$(stat -c %s "$camera"/PL*.TMP 2>/dev/null | head -n 1 || true)
    [[ -n "$size" && "$size" -gt $((8 * 1024 * 1024)) ]] && break
    sleep 0.005
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[[ -n "$size" && "$size" -lt $((400 * 1024 * 1024)) ]] || fail "could not kill the transfer part-way"
echo "killed with $size bytes written"

photos=$(ls "$camera" | grep -E '^KC[1-4]{6}\.JPG$' | sort)
[[ "$photos" == "KC111111.JPG" ]] || fail "photos after the kill: $photos"
ls "$camera"/PL*.TMP >/dev/null 2>&1 || fail "the killed transfer left no temporary to clean up"

status=$("$tool" "$work/small.jpg" F) || fail "next transfer: $status"
ls "$camera"/PL*.TMP >/dev/null 2>&1 && fail "temporary still there after the next transfer"
[[ "$(cat "$camera/KC111111.JPG")" == "earlier photo" ]] || fail "earlier photo changed"
[[ "$(cat "$camera/NOTES.TMP")" == "the phone's notes" ]] || fail "a file not ours was touched"
[[ $(ls "$camera" | wc -l) == 3 ]] || fail "camera folder holds: $(ls "$camera")"
echo "next transfer cleared the temporary and kept everything else: $status"
