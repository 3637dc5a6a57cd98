#!/usr/bin/env bash
# The real program in a real X server: the splash alone first, then the main window alone.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"

pid=
trap 'set +e; [[ -n "$pid" ]] && kill "$pid" 2>/dev/null' EXIT
"$program" &
pid=$!

splash=$(wait_for_window "$pid" "Form2") || fail "splash window did not appear"
started=$(date +%s%N)
windows=$(visible_windows "$pid" | wc -l)
[[ "$windows" == 1 ]] || fail "$windows windows mapped with the splash"
read -r width height <<<"$(window_size "$splash")"
[[ "${width}x${height}" == 324x152 ]] || fail "splash is ${width}x${height}"
# A splash window, which window managers leave undecorated; Motif hints, where given, ask for
# no decorations either: no frame, no title bar.
type=$(xprop -id "$splash" _NET_WM_WINDOW_TYPE)
[[ "$type" == *_NET_WM_WINDOW_TYPE_SPLASH* ]] || fail "splash is not a splash window: $type"
hints=$(xprop -id "$splash" _MOTIF_WM_HINTS)
[[ "$hints" == *"not found."* || "$hints" =~ =\ 0x[0-9a-f]*[2367abef],\ 0x[0-9a-f]+,\ 0x0 ]] ||
    fail "splash has a frame: $hints"
echo "splash alone, ${width}x${height}, borderless, a splash window"

main=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
elapsed=$((($(date +%s%N) - started) / 1000000))
((elapsed >= 1000)) || fail "main window came after ${elapsed} ms"
sleep 0.5
remaining=$(visible_windows "$pid")
[[ "$remaining" == "$main" ]] || fail "windows still mapped: $remaining"
echo "main window alone after about ${elapsed} ms"
# The desktop entry's StartupWMClass.
class=$(xprop -id "$main" WM_CLASS)
[[ "$class" == *', "Pelmarok"' ]] || fail "main window's class: $class"
echo "main window matched to the desktop entry: $class"
kill "$pid"
wait_for_exit "$pid" 10 || fail "still running 10 s after SIGTERM"
pid=

# A terminate signal while the splash shows ends the program; the main window never comes.
"$program" &
pid=$!
wait_for_window "$pid" "Form2" >/dev/null || fail "splash window did not appear"
kill -TERM "$pid"
expect_end "$pid" "SIGTERM during the splash"
pid=
echo "SIGTERM during the splash ended the program"
