# Shared by the end-to-end tests, which run inside xvfb-run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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

# Starts openbox and waits until it manages the screen; sets $wm to its process.
start_window_manager() {
    command -v openbox >/dev/null || fail "openbox is not installed"
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 50); do
        [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]] && break
        sleep 0.1
    done
}

# Prints the id of the program's visible window with exactly this title, waiting up to $3 seconds.
wait_for_window() {
    local pid=$1 title=$2 seconds=${3:-10} id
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

# Types a path into the source field and clicks 実行: Text1 at (8, 8) 201 x 18, Command1 at
# (96, 40) 73 x 33, below the menu bar.
type_source_and_execute() {
    local window=$1 path=$2 menu
    menu=$(menu_height "$window")
    click_at "$window" 100 $((menu + 17))
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 2 "$path"
    click_at "$window" 132 $((menu + 56))
}

# Waits up to $2 seconds for process $1 to end, and reaps it; false when it still runs.
wait_for_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq $((seconds * 20))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && return 1
    wait "$pid" 2>/dev/null || true
}

# Waits until a copy into the camera folder $1 has made its temporary.
wait_for_copy_start() {
    for _ in $(seq 100); do
        compgen -G "$1/PL*.TMP" >/dev/null && return 0
        sleep 0.05
    done
    return 1
}
