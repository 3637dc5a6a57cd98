#!/usr/bin/env bash
# What a screen reader hears, through the desktop's own accessibility bus: the main window is a
# window (a frame), and the status line is a status bar whose confirmation is told as it comes.
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_helpers.sh"
# A session bus of its own, with the accessibility bus on it, as a desktop session has.
if [[ -z "${PELMAROK_IN_SESSION:-}" ]]; then
    command -v dbus-run-session >/dev/null || fail "dbus-run-session is not installed"
    PELMAROK_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x "$launcher" ]] || fail "at-spi2-core is not installed"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is not installed"

work=$(mktemp -d)
pid= bus= listener=
cleanup() {
    set +e
    local process
    for process in "$pid" "$listener" "$bus"; do
        [[ -n "$process" ]] && kill "$process" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/card/DCIM/100KKC24" "$work/config/pelmarok/drives"
ln -s "$work/card" "$work/config/pelmarok/drives/f"
head -c 200000 /dev/urandom >"$work/photo.jpg"

"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
/usr/bin/python3 "$(dirname "$0")/status_listener.py" 120 >"$work/heard" 2>&1 &
listener=$!
for _ in $(seq 600); do grep -q listening "$work/heard" && break; sleep 0.1; done
grep -q listening "$work/heard" || fail "the listener did not start: $(cat "$work/heard")"

# Qt asks the bus whether a screen reader runs; this stands in for one.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
window=$(wait_for_window "$pid" "DORVANTIK　Pelmarok") || fail "main window did not appear"
for _ in $(seq 600); do grep -q $'^window\tframe' "$work/heard" && break; sleep 0.1; done
grep -qx $'window\tframe\tDORVANTIK　Pelmarok' "$work/heard" ||
    fail "the main window is not a frame to assistive technology: $(cat "$work/heard")"

type_source_and_press_execute "$window" "$work/photo.jpg"
for _ in $(seq 600); do
    grep -q $'^changed\tstatus bar\tKC[1-4]*\\.JPGという名前で保存しました。$' "$work/heard" && break
    sleep 0.1
done
grep -q $'^changed\tstatus bar\tKC[1-4]*\\.JPGという名前で保存しました。$' "$work/heard" ||
    fail "the confirmation was not told as a status: $(cat "$work/heard")"
photos=("$work/card/DCIM/100KKC24"/KC*.JPG)
[[ -e "${photos[0]}" ]] || fail "no photo on the card"
echo "heard: $(grep -c $'^changed\tstatus bar' "$work/heard") status changes, the last:"
grep $'^changed\tstatus bar' "$work/heard" | tail -1
