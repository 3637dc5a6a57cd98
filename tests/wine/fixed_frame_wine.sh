#!/usr/bin/env bash
# The Windows program's main window under Wine and openbox: the frame Wine asks for from the
# window's styles has no resize, minimise or maximise, and the manager's maximise and resize,
# asked or clicked, leave the window where and as it was.
#   fixed_frame_wine.sh BUILD WINE PROGRAM WM_REQUEST
set -euo pipefail
build=$1 wine=$2 program=$3 wm_request=$4
here=$(dirname "$0")
source "$here/wine_prefix.sh"
source "$here/../e2e/x11_helpers.sh"

start_desktop_session
trap end_desktop_session EXIT

"$wine" "$program" &
running=$!
window=$(wait_for_window "" "DORVANTIK　Pelmarok") || fail "no main window"
wait_until_framed "$window" || fail "openbox did not frame the main window"

motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS = //p' | tr -d ' ')
IFS=, read -r _ functions decorations _ <<<"$motif"
[[ -n "$decorations" ]] || fail "no Motif hints: $motif"
# Functions: 2 resize, 8 minimise, 16 maximise; decorations: 4 resize handles, 32 and 64 the
# boxes. The value 1 is all of them.
(((functions & (1 | 2 | 8 | 16)) == 0 && (decorations & (1 | 4 | 32 | 64)) == 0)) ||
    fail "Wine asks for functions $functions, decorations $decorations: $motif"
read -r width height <<<"$(window_size "$window")"
read -r minimum maximum <<<"$(size_hints "$window")"
[[ "$minimum" == "${width}x${height}" && "$maximum" == "$minimum" ]] ||
    fail "size hints: minimum $minimum, maximum $maximum for a ${width}x${height} window"
actions=$(xprop -id "$window" -notype _NET_WM_ALLOWED_ACTIONS)
for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
    [[ "$actions" != *"_NET_WM_ACTION_$action"* ]] || fail "openbox allows $action: $actions"
done
echo "Wine asks for Motif functions $functions, decorations $decorations, $minimum to $maximum"

read -r x y <<<"$(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')"
IFS=, read -r _ _ top _ <<<"$(xprop -id "$window" -notype _NET_FRAME_EXTENTS |
    sed -n 's/.*= //p' | tr -d ' ')"
import -window root "$shots/frame.png"

expect() {
    local what=$1 answer
    shift
    answer=$("$wm_request" "$window" "$x" "$y" "$width" "$height" "$@") ||
        fail "$what: $answer"
    [[ "$answer" == rest ]] || fail "$what: $answer, expected rest"
    kill -0 "$running" || fail "the program ended after: $what"
    echo "$what: $answer"
}
expect "maximise asked by _NET_WM_STATE" maximise
# Not full screen: openbox grants it to any window, Wine only moves the window to the screen's
# corner for it, keeping its size, and tells the program nothing to refuse.
expect "a new size asked by _NET_MOVERESIZE_WINDOW" resize 400 300
expect "a new size asked by a configure request" configure 400 300
xdotool mousemove "$((x + width / 2))" "$((y - top / 2))" click --repeat 2 --delay 80 1
expect "a double click on the title" settle
xdotool mousemove "$((x + width / 2))" "$((y + height / 2))" keydown alt mousedown 3 \
    mousemove_relative --sync 120 90 mouseup 3 keyup alt
expect "alt and the right button dragged" settle
import -window root "$shots/frame-after.png"
echo "the main window kept its size, ${width}x${height}, and its place at ($x, $y)"
