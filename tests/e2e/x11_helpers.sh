# Shared by the end-to-end tests, which run on an X server of their own (tests/e2e/in_xvfb.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_helpers.sh"

# xprop escapes text outside a UTF-8 locale, and the caller's locale may be none at all.
window_title() {
    LC_ALL=C.UTF-8 xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# Ids of the program's mapped top-level windows; with an empty pid, of every program.
visible_windows() {
    if [[ -n "$1" ]]; then
        xdotool search --onlyvisible --pid "$1" 2>/dev/null || true
    else
        xdotool search --onlyvisible --name . 2>/dev/null || true
    fi
}

# Starts a window manager (openbox unless told: xfwm4, metacity) and waits until it manages the
# screen; sets $wm to its process. Xfwm4 reads its settings through a session bus of its own.
start_window_manager() {
    local manager=${1:-openbox}
    command -v "$manager" >/dev/null || fail "$manager is not installed"
    case "$manager" in
    openbox) openbox --sm-disable >/dev/null 2>&1 & ;;
    xfwm4)
        command -v dbus-run-session >/dev/null || fail "dbus-run-session is not installed"
        NO_AT_BRIDGE=1 dbus-run-session -- xfwm4 --compositor=off --sm-client-disable \
            >/dev/null 2>&1 &
        ;;
    metacity) NO_AT_BRIDGE=1 metacity >/dev/null 2>&1 & ;;
    *) fail "no way to start $manager" ;;
    esac
    wm=$!
    # A loaded machine starts a desktop's manager slowly; the limit is for one that never does.
    for _ in $(seq 1200); do
        [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]] && return 0
        kill -0 "$wm" 2>/dev/null || fail "$manager ended at its start"
        sleep 0.05
    done
    fail "$manager did not manage the screen within a minute"
}

# Waits until the window manager has framed the window: its frame's extents told, its state
# normal.
# Starts COMMAND and follows its splash window Form2 by the X server's events, from its map to
# its unmap, however slowly the machine runs: the command's pid in $pid, and in $splash_place
# watch_window's last "at" line of the splash, "X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM".
#   start_and_follow_splash WATCH_WINDOW COMMAND...
start_and_follow_splash() {
    local watch_window=$1 line
    shift
    coproc watch { exec "$watch_window" Form2; }
    read -r -t 60 line <&"${watch[0]}" && [[ "$line" == ready ]] || fail "watch_window did not start"
    "$@" &
    pid=$!
    splash_place=
    while read -r -t 120 line <&"${watch[0]}"; do
        [[ "$line" == gone ]] && break
        splash_place=${line#at }
    done
    [[ "$line" == gone ]] ||
        fail "the splash was not mapped and unmapped within 120 s (last: '$splash_place')"
    [[ -n "$splash_place" ]] || fail "the splash was unmapped without being seen in place"
}

wait_until_framed() {
    for _ in $(seq 1200); do
        [[ "$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)" == *=* &&
            "$(xprop -id "$1" WM_STATE 2>/dev/null)" == *"window state: Normal"* ]] && return 0
        sleep 0.05
    done
    return 1
}

# Prints the id of the program's visible window with exactly this title, waiting up to $3 seconds
# (a minute unless told: a loaded machine starts a program slowly).
wait_for_window() {
    local pid=$1 title=$2 seconds=${3:-60} id
    for _ in $(seq $((seconds * 20))); do
        for id in $(visible_windows "$pid"); do
            [[ "$(window_title "$id")" == "$title" ]] && { echo "$id"; return 0; }
        done
        sleep 0.05
    done
    return 1
}

window_size() {
    xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'
}

# The minimum and maximum sizes the window asks the window manager for.
size_hints() {
    xprop -id "$1" WM_NORMAL_HINTS |
        awk '/minimum size/ {min=$(NF-2)"x"$NF} /maximum size/ {max=$(NF-2)"x"$NF} END {print min, max}'
}

click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# The height of the main window's menu bar: the window is its 147-pixel client below it.
menu_height() {
    local height
    read -r _ height <<<"$(window_size "$1")"
    echo $((height - 147))
}

# The keys that type $1, by their names: a path, or the name of a card.
keys_for() {
    local text=$1 i c
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case "$c" in
        [A-Za-z0-9]) echo "$c" ;;
        /) echo slash ;;
        .) echo period ;;
        -) echo minus ;;
        _) echo underscore ;;
        :) echo colon ;;
        '\') echo backslash ;;
        ' ') echo space ;;
        *) fail "no key for '$c' in $text" ;;
        esac
    done
}

# Types a path into the source field and clicks 実行: Text1 at (8, 8) 201 x 18, Command1 at
# (96, 40) 73 x 33, below the menu bar. The field's text is selected with the keys given after
# the path (ctrl+a unless told). All of it goes from one client of the X server: the requests
# of two may overtake each other, and a loaded server then took the click on 実行 before the
# path's last keys.
type_source_and_execute() {
    local window=$1 path=$2 menu keys
    shift 2
    local select=("$@")
    ((${#select[@]} > 0)) || select=(ctrl+a)
    menu=$(menu_height "$window")
    keys=$(keys_for "$path") || exit 1
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" 100 $((menu + 17)) click 1 \
        key --clearmodifiers "${select[@]}" key --delay 2 $keys \
        mousemove --window "$window" 132 $((menu + 56)) click 1
}

# The same, but 実行 pressed from the keyboard (Tab to it past the drive field, then Space). With
# a screen reader on, Qt hands every key to the accessibility bus before it handles it, so a
# mouse click could overtake the last keys of the path; keys keep their order.
type_source_and_press_execute() {
    local window=$1 path=$2 menu keys
    menu=$(menu_height "$window")
    keys=$(keys_for "$path") || exit 1
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" 100 $((menu + 17)) click 1 \
        key --clearmodifiers ctrl+a key --delay 2 $keys key --delay 20 Tab Tab space
}

# Waits until 実行 (Command1) is enabled, its caption drawn dark again: a copy has ended and the
# window takes the next click.
wait_for_execute_enabled() {
    local window=$1 menu shade
    menu=$(menu_height "$window")
    for _ in $(seq 1200); do
        shade=$(LC_ALL=C.UTF-8 import -window "$window" -crop "60x20+102+$((menu + 47))" png:- \
            2>/dev/null | convert png:- -format '%[fx:minima.intensity]' info: 2>/dev/null) || shade=1
        awk -v v="$shade" 'BEGIN {exit !(v < 0.4)}' && return 0
        sleep 0.05
    done
    return 1
}

# Starts the program with its writes into $1 slowed to 150 ms a chunk, waits for its main
# window, then types $2 and presses 実行, and waits until the copy is under way. Needs
# $program, $slow_card and $work (with its drive table); sets $pid, $window and $menu.
start_slow_copy() {
    local card=$1 source=$2
    XDG_CONFIG_HOME="$work/config" LD_PRELOAD="$slow_card" SLOW_CARD_DIR="$card" \
        SLOW_CARD_MS=150 "$program" &
    pid=$!
    window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok" 60) || fail "main window did not appear"
    menu=$(menu_height "$window")
    type_source_and_execute "$window" "$source"
    wait_for_copy_start "$card/DCIM/100KKC24" || fail "the copy did not start within a minute"
}
