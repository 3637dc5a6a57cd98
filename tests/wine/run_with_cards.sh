#!/usr/bin/env bash
# Runs a Windows test program under Wine with the cards of wine_prefix.sh mapped, in a prefix of
# its own, so that any number run side by side: run_with_cards.sh BUILD WINE PROGRAM ARGUMENTS...
# It is the emulator through which ctest lists and runs the toolkit-free tests one by one.
set -euo pipefail
build=$1 wine=$2
shift 2
source "$(dirname "$0")/wine_prefix.sh"
cleanup() {
    set +e
    unmap_cards
    end_own_prefix
}
trap cleanup EXIT
use_own_prefix
map_cards
# The card fixture empties only drives that carry this mark, so that on a real Windows machine
# the tests leave its cards and sticks alone.
for card in "$cards/f" "$cards/h"; do
    printf "A test card of Pelmarok's test runner: its tests empty this drive.\n" \
        >"$card/PELMAROK-TEST-CARD.TXT"
done
"$wine" "$@"
