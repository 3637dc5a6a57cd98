#!/usr/bin/env bash
# Under a window manager the main window appears where it stays, centred with its frame: its
# place is recorded from its map on, and it never moves in its first second.
set -euo pipefail
program=$1 window_positions=$2
source "$(dirname "$0")/x11_helpers.sh"

wm=
trap '[[ -n "$wm" ]] && kill "$wm" 2>/dev/null; true' EXIT
start_window_manager
positions=$("$window_positions" "DORVANTIK　Pelmarok" 1000 "$program") || fail "no main window: $positions"
echo "$positions"
(($(wc -l <<<"$positions") == 1)) || fail "the main window moved after it appeared: $positions"
