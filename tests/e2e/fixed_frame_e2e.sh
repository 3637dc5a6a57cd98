#!/usr/bin/env bash
# Under a desktop's window manager the splash has no frame at all, and the main window a fixed
# one: it asks for a title bar with a close box alone and a size of its own, the manager offers
# no resize and no maximise, and every way to maximise, fill the screen, minimise or resize it
# through the manager is refused or leaves the window where and as it was.
#   fixed_frame_e2e.sh PROGRAM WM_REQUEST WATCH_WINDOW openbox|xfwm4|metacity
# With PELMAROK_SCREENSHOTS set, the frame is pictured there as frame-WM.png.
set -euo pipefail
program=$1 wm_request=$2 watch_window=$3 manager=$4
source "$(dirname "$0")/x11_helpers.sh"

work=$(mktemp -d)
pid= wm=
cleanup() {
    set +e
    for p in "$pid" "$wm" "${watch_PID:-}"; do [[ -n "$p" ]] && kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

start_window_manager "$manager"
read -r screen_width screen_height <<<"$(xwininfo -root |
    awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
# The splash shows for a moment only: where it stood, and the frame the manager gave it, are told
# by the X server's events from its map to its unmap.
start_and_follow_splash "$watch_window" env XDG_CONFIG_HOME="$work/config" "$program"
read -r x y width height left right top bottom <<<"$splash_place"
[[ "${width}x${height} $left $right $top $bottom" == "324x152 0 0 0 0" ]] ||
    fail "the splash under $manager: ${width}x${height}, frame $left $right $top $bottom"
(((2 * x + width - screen_width) ** 2 <= 4 && (2 * y + height - screen_height) ** 2 <= 4)) ||
    fail "the splash at ($x, $y) on a ${screen_width}x${screen_height} screen"
echo "the splash without a frame, centred at ($x, $y)"
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
wait_until_framed "$window" || fail "$manager did not frame the main window"

# What the window asks for.
motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS = //p' | tr -d ' ')
IFS=, read -r flags functions decorations _ <<<"$motif"
[[ -n "$decorations" ]] || fail "no Motif hints: $motif"
# Functions: 2 resize, 4 move, 8 minimise, 16 maximise, 32 close. Decorations: 2 border,
# 4 resize handles, 8 title, 16 menu, 32 minimise box, 64 maximise box.
((flags & 3 && (functions & (2 | 8 | 16)) == 0 && functions & 4 && functions & 32)) ||
    fail "the window asks for functions $functions (flags $flags): $motif"
(((decorations & (4 | 32 | 64)) == 0 && decorations & 8 && decorations & 2)) ||
    fail "the window asks for decorations $decorations: $motif"
read -r width height <<<"$(window_size "$window")"
read -r minimum maximum <<<"$(size_hints "$window")"
[[ "$minimum" == "${width}x${height}" && "$maximum" == "$minimum" ]] ||
    fail "size hints: minimum $minimum, maximum $maximum for a ${width}x${height} window"
type=$(xprop -id "$window" -notype _NET_WM_WINDOW_TYPE)
[[ "$type" == "_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_NORMAL" ]] || fail "window type: $type"
transient=$(xprop -id "$window" -notype WM_TRANSIENT_FOR)
[[ "$transient" == *"not found."* ]] || fail "the main window is a transient: $transient"
echo "asks for: Motif functions $functions, decorations $decorations; ${minimum} to ${maximum}; $type"

# What the manager answers. Openbox keeps a minimise box whatever the Motif hints say; the others
# drop it.
actions=$(xprop -id "$window" -notype _NET_WM_ALLOWED_ACTIONS)
for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
    [[ "$actions" != *"_NET_WM_ACTION_$action"* ]] || fail "$manager allows $action: $actions"
done
for action in MOVE CLOSE; do
    [[ "$actions" == *"_NET_WM_ACTION_$action"* ]] || fail "$manager does not allow $action: $actions"
done
if [[ "$manager" != openbox ]]; then
    [[ "$actions" != *_NET_WM_ACTION_MINIMIZE* ]] || fail "$manager allows MINIMIZE: $actions"
fi
echo "$manager allows: ${actions#*= }"

read -r x y <<<"$(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')"
IFS=, read -r left right top bottom <<<"$(xprop -id "$window" -notype _NET_FRAME_EXTENTS |
    sed -n 's/.*= //p' | tr -d ' ')"
framed_left=$((x - left)) framed_top=$((y - top))
framed_width=$((width + left + right)) framed_height=$((height + top + bottom))
(((2 * framed_left + framed_width - screen_width) ** 2 <= 4 &&
    (2 * framed_top + framed_height - screen_height) ** 2 <= 4)) ||
    fail "not centred: ($framed_left, $framed_top), ${framed_width}x${framed_height} with its frame"
echo "centred with its frame at ($framed_left, $framed_top), ${framed_width}x${framed_height}"
if [[ -n "${PELMAROK_SCREENSHOTS:-}" ]]; then
    mkdir -p "$PELMAROK_SCREENSHOTS"
    import -window root png:- | convert png:- -crop \
        "$((framed_width + 40))x$((framed_height + 40))+$((framed_left - 20))+$((framed_top - 20))" \
        +repage "$PELMAROK_SCREENSHOTS/frame-$manager.png"
fi

# Each try must leave the client area where and as it was, the window neither maximised nor
# full-screen: wm_request waits until the manager has dealt with it, and the program too.
expect() {
    expect_at "$x" "$y" "$@"
}
# The same where the place is left free (-): the size and state alone count.
expect_at() {
    local at_x=$1 at_y=$2 outcomes=$3 what=$4
    shift 4
    answer=$("$wm_request" "$window" "$at_x" "$at_y" "$width" "$height" "$@") ||
        fail "$what under $manager: $answer"
    [[ " $outcomes " == *" $answer "* ]] || fail "$what under $manager: $answer, expected $outcomes"
    kill -0 "$pid" || fail "the program ended after: $what"
    echo "$what: $answer"
}
title_x=$((x + width / 2)) title_y=$((y - top / 2))

expect rest "maximise asked by _NET_WM_STATE" maximise
expect rest "full screen asked by _NET_WM_STATE" fullscreen
# Sizes that fit where the window is: for one that does not, openbox first moves the window to
# make room, then keeps its size.
expect rest "a new size asked by _NET_MOVERESIZE_WINDOW" resize 400 300
expect rest "a new size asked by the window's own configure request" configure 400 300
xdotool mousemove "$title_x" "$title_y" click --repeat 2 --delay 80 1
expect rest "a double click on the title" settle
case "$manager" in
openbox)
    # Alt with the right button dragged resizes a window under openbox.
    xdotool mousemove "$((x + width / 2))" "$((y + height / 2))" keydown alt mousedown 3 \
        mousemove_relative --sync 120 90 mouseup 3 keyup alt
    expect rest "alt and the right button dragged" settle
    ;;
*)
    xdotool key alt+F10
    expect rest "alt+F10, maximise" settle
    xdotool key alt+F11
    expect rest "alt+F11, full screen" settle
    # Xfwm4 moves a window it cannot resize, as the user asked with the arrows.
    xdotool key alt+F8 Right Right Down Down Return
    expect_at - - rest "alt+F8 and the arrows, a resize by keys" settle
    read -r x y <<<"$(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')"
    ;;
esac
# The window's own request, which task bars send for their buttons too: a manager may grant it
# even where it offers no minimise box, and the window comes back as it was.
expect "rest iconic" "minimise asked by WM_CHANGE_STATE" minimise
[[ "$answer" == rest ]] || expect rest "the minimised window brought back" restore
echo "the main window kept its size, ${width}x${height}, and its place under $manager"
