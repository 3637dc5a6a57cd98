#!/usr/bin/env bash
# Runs a Windows test program under Wine with the cards of wine_prefix.sh mapped:
# run_with_cards.sh BUILD WINE PROGRAM ARGUMENTS...
set -euo pipefail
build=$1 wine=$2
shift 2
source "$(dirname "$0")/wine_prefix.sh"
prepare_prefix
map_cards
trap unmap_cards EXIT
"$wine" "$@"
