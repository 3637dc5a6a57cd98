#!/usr/bin/env bash
# Under a window manager both windows are centred on the screen with their frames: the splash,
# which has none, and the main window, whose title bar and borders count too.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"

pid= wm=
trap 'set +e; [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; [[ -n "$wm" ]] && kill "$wm" 2>/dev/null' EXIT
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

"$program" &
pid=$!
splash=$(wait_for_window "$pid" "Form2") || fail "splash window did not appear"
expect_centred "the splash" "$splash"
main=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
expect_centred "the main window" "$main"
