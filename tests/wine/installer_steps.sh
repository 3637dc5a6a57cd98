# Sourced by the tests of the Windows installer: the session of wine_prefix.sh and x11_helpers.sh,
# the installer packed from the build, and the steps that read and click its pages by their
# texts. Needs $build and $wine.
source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x11_helpers.sh"

# start_installer_session [CLEAN_UP]: the desktop session, the EXIT trap, then the build's
# installer packed into $work, a folder the test has made. The trap runs CLEAN_UP, the test's
# own, which ends with end_installer_session; without one, that alone.
start_installer_session() {
    start_desktop_session
    trap "${1:-end_installer_session}" EXIT
    make_installer "$work"
}

# The EXIT trap's clean-up: every step, also after one that failed.
end_installer_session() {
    set +e
    end_desktop_session
    rm -rf "$work"
}

# make_installer FOLDER: the build's installer packed into FOLDER. Sets $installer.
make_installer() {
    cpack --config "$build/CPackConfig.cmake" -B "$1" >"$1/cpack.log" 2>&1 ||
        fail "cpack: $(cat "$1/cpack.log")"
    installer=("$1"/pelmarok-*-setup.exe)
}

# The windows and controls on the screen now, as window_texts lists them.
texts() { "$wine" "$build/tests/window_texts.exe" | tr -d '\r'; }

wait_for_text() {
    for _ in $(seq 200); do texts | grep -qF "$1" && return 0; sleep 0.1; done
    fail "no \"$1\" on the screen: $(texts)"
}

# Clicks the control that shows this text, at the middle of its box.
click_control() {
    local box
    box=$(texts | awk -F'\t' -v text="$1" '$1 == "control" && $5 == text {print $4; exit}')
    [[ -n "$box" ]] || fail "no control \"$1\" to click: $(texts)"
    read -r left top right bottom <<<"$box"
    xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
}
