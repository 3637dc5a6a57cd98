#!/usr/bin/env bash
# Under a window manager both windows are centred on the screen with their frames: the splash,
# which has none, and the main window, whose title bar and borders count too.
#   centred_frame_e2e.sh PROGRAM WATCH_WINDOW
set -euo pipefail
program=$1 watch_window=$2
source "$(dirname "$0")/x11_helpers.sh"

pid= wm=
trap 'set +e; for p in "$pid" "$wm" "${watch_PID:-}"; do [[ -n "$p" ]] && kill "$p" 2>/dev/null; done' EXIT
start_window_manager

read -r screen_width screen_height <<<"$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"

# Left, top, width and height of the window with its frame.
framed() {
    local left top width height extents
    read -r left top width height <<<"$(xwininfo -id "$1" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    local l=0 r=0 t=0 b=0
    [[ -n "$extents" ]] && IFS=, read -r l r t b <<<"$extents"
    echo $((left - l)) $((top - t)) $((width + l + r)) $((height + t + b))
}

# Left, top, width and height with the frame, from watch_window's "at" line.
framed_from() {
    local x y width height l r t b
    read -r x y width height l r t b <<<"$1"
    echo $((x - l)) $((y - t)) $((width + l + r)) $((height + t + b))
}

centred() {
    local left=$1 top=$2 width=$3 height=$4
    (((2 * left + width - screen_width) ** 2 <= 4 && (2 * top + height - screen_height) ** 2 <= 4))
}

expect_centred() {
    local what=$1 id=$2 left top width height
    for _ in $(seq 20); do
        read -r left top width height <<<"$(framed "$id")"
        # Within a pixel of the centre, as halves round.
        (( ${left#-} >= 0 && (2 * left + width - screen_width) ** 2 <= 4 &&
           (2 * top + height - screen_height) ** 2 <= 4 )) && break
        sleep 0.1
    done
    (( (2 * left + width - screen_width) ** 2 <= 4 && (2 * top + height - screen_height) ** 2 <= 4 )) ||
        fail "$what at ($left, $top), ${width}x${height} with its frame, on a ${screen_width}x${screen_height} screen"
    echo "$what centred with its frame: ($left, $top), ${width}x${height}"
}

# The splash shows for a moment only: where it stood is told by the X server's events, from its
# map to its unmap, however slowly the machine runs.
start_and_follow_splash "$watch_window" "$program"
read -r left top width height <<<"$(framed_from "$splash_place")"
centred "$left" "$top" "$width" "$height" ||
    fail "the splash at ($left, $top), ${width}x${height} with its frame, on a ${screen_width}x${screen_height} screen"
echo "the splash centred with its frame until it went: ($left, $top), ${width}x${height}"
main=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
expect_centred "the main window" "$main"
