# Sourced by the Windows tests: the build's Wine prefix, made once, with drive F mapped to a
# card with its camera folder and drive H to a card without one; drive G stays unmapped.
# Needs $build and $wine; sets $cards.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names Unix files in the locale's encoding, and the caller may have no locale at all.
export LC_ALL=C.UTF-8

# Made once, by whichever test comes first, with a copy of its registry as made, for the prefixes
# of use_own_prefix.
prepare_prefix() {
    local lock
    exec {lock}>"$build/wineprefix.lock"
    flock "$lock"
    if [[ ! -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]]; then
        # Made anew, also after a start that was cut short.
        rm -rf "$WINEPREFIX" "$build/wineprefix-registry"
        mkdir -p "$WINEPREFIX"
        stop_wine_session
        "$wine" wineboot --init >/dev/null 2>&1 || true
        "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
        [[ -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]] ||
            { echo "FAIL: wineboot did not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
    fi
    if [[ ! -e "$build/wineprefix-registry/system.reg" ]]; then
        mkdir -p "$build/wineprefix-registry.new"
        cp "$WINEPREFIX"/*.reg "$WINEPREFIX/.update-timestamp" "$build/wineprefix-registry.new"/
        mv -T "$build/wineprefix-registry.new" "$build/wineprefix-registry"
    fi
    exec {lock}>&-
}

# A prefix of the caller's own, so that test programs run side by side: it shares the build's
# drive C and starts from its registry as made, but has its own drive letters, its own server
# and, for that server's folder, its own TMPDIR. Sets WINEPREFIX; end_own_prefix removes it.
use_own_prefix() {
    own=$(mktemp -d)
    mkdir "$own/tmp" "$own/prefix" "$own/prefix/dosdevices"
    export TMPDIR="$own/tmp"
    prepare_prefix
    ln -s "$WINEPREFIX/drive_c" "$own/prefix/drive_c"
    cp -a "$build/wineprefix-registry"/. "$own/prefix"/
    ln -s ../drive_c "$own/prefix/dosdevices/c:"
    ln -s / "$own/prefix/dosdevices/z:"
    export WINEPREFIX="$own/prefix"
}

end_own_prefix() {
    set +e
    [[ -n "${own:-}" ]] || return 0
    "$(dirname "$wine")/wineserver" -k 2>/dev/null
    "$(dirname "$wine")/wineserver" -w 2>/dev/null
    rm -rf "$own"
}

# A server still running for this path is stopped: one left for a removed prefix may answer for
# a new folder, and windows are drawn on the display of the session they join, so a session left
# by a test without one (a console program's, within its linger time) would show them nowhere.
stop_wine_session() {
    "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
}

# The fonts the windows name are Windows' own; IPA's Gothic stands in for them.
substitute_japanese_fonts() {
    local name key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    for name in "MS UI Gothic" "ＭＳ Ｐゴシック" "MS PGothic"; do
        "$wine" reg add "$key" /v "$name" /d "IPAPGothic" /f >/dev/null 2>&1
    done
}

# set_dpi DPI: the resolution Wine tells the programs started after it; waits for Wine to end,
# so that they read it anew.
set_dpi() {
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    "$(dirname "$wine")/wineserver" -w
}

map_cards() {
    cards=$(mktemp -d)
    local devices="$WINEPREFIX/dosdevices"
    mkdir -p "$cards/f/DCIM/100KKC24" "$cards/h"
    rm -f "$devices/f:" "$devices/g:" "$devices/h:"
    ln -s "$cards/f" "$devices/f:"
    ln -s "$cards/h" "$devices/h:"
}

unmap_cards() {
    set +e
    rm -f "$WINEPREFIX/dosdevices/f:" "$WINEPREFIX/dosdevices/h:"
    [[ -n "${cards:-}" ]] && rm -rf "$cards"
}

# For the tests of the real program, with x11_helpers.sh: a fresh session on this display with
# the fonts and cards, under a window manager, as a user runs it (without one, Wine waits for a
# withdrawal that never comes before a window goes). Sets $sources, a folder for source photos,
# and $shots, where screenshots go, made when PELMAROK_SCREENSHOTS names a folder not there yet.
# The program the test started goes in $running.
start_desktop_session() {
    prepare_prefix
    stop_wine_session
    substitute_japanese_fonts
    map_cards
    start_window_manager
    sources=$(mktemp -d)
    shots=${PELMAROK_SCREENSHOTS:-$sources}
    mkdir -p "$shots" ||
        { echo "FAIL: cannot make the screenshot folder $shots (PELMAROK_SCREENSHOTS)" >&2; exit 1; }
}

# The EXIT trap's clean-up: every step, also after one that failed.
end_desktop_session() {
    set +e
    if [[ -n "${running:-}" ]]; then kill "$running" 2>/dev/null; fi
    if [[ -n "${wm:-}" ]]; then kill "$wm" 2>/dev/null; fi
    "$(dirname "$wine")/wineserver" -k 2>/dev/null
    unmap_cards
    rm -rf "$sources"
}
