#!/usr/bin/env bash
# The main window at the scale factors a desktop may set: the client area keeps its size in
# twips, and the rule Line1 and the status strip stay where their twips put them.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"

work=$(mktemp -d)
pid=
trap 'set +e; [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# The least intensity (0 black to 1 white) in a box of the window's screenshot.
darkest() {
    convert "$1" -crop "$2" -format '%[fx:minima.intensity]' info:
}

for scale in 1.25 1.5 2; do
    QT_SCALE_FACTOR=$scale "$program" &
    pid=$!
    window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "no main window at $scale"
    sleep 0.5
    import -window "$window" "$work/window.png"
    read -r width height <<<"$(window_size "$window")"
    px() { awk -v v="$1" -v s="$scale" 'BEGIN {printf "%d", v * s}'; }
    [[ "$width" == "$(px 264)" ]] || fail "at $scale the window is $width wide, not $(px 264)"
    menu=$((height - $(px 147)))
    # Line1 at y 88, one pixel, from x 40 to the right edge: a dark row across the window.
    rule=$(darkest "$work/window.png" "$(px 200)x$(($(px 2) + 2))+$(px 50)+$((menu + $(px 88) - 1))")
    awk -v v="$rule" 'BEGIN {exit !(v < 0.5)}' || fail "no rule under 設定 at scale $scale"
    # Label3 from x 8, y 128, 249 x 17: light cyan all through.
    strip=$(convert "$work/window.png" -crop "1x1+$(px 20)+$((menu + $(px 136)))" \
        -format '%[pixel:p{0,0}]' info:)
    [[ "$strip" == "srgb(128,255,255)" ]] || fail "status strip at scale $scale is $strip"
    echo "scale $scale: ${width}x${height}, the rule and the status strip in place"
    kill "$pid"
    wait_for_exit "$pid" 10 || fail "still running 10 s after SIGTERM at $scale"
    pid=
done
