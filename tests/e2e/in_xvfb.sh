#!/usr/bin/env bash
# Runs a command on an X server of its own: in_xvfb.sh COMMAND [ARGUMENTS...]
# Xvfb picks a free display itself (-displayfd), so that tests and runs beside each other never
# race for one; the display is recorded in the test run's folder, whose sweep removes the
# server's lock should it be killed. The server does not reset when a client ends, which under
# load refused the next one.
set -euo pipefail
source "$(dirname "$0")/../support/script_helpers.sh"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"

folder=$(mktemp -d)
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -noreset -nolisten tcp \
    3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
server=$!
record=
stop_server() {
    set +e
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    [[ -n "$record" ]] && rm -f "$record"
    rm -rf "$folder"
}
trap stop_server EXIT
# The number comes once the server accepts clients; nothing, when it failed.
read -r display <"$folder/display" || fail "Xvfb did not start: $(cat "$folder/xvfb.log")"
if [[ -d "${PELMAROK_TEST_RUN:-}/displays" ]]; then
    record="$PELMAROK_TEST_RUN/displays/$display"
    echo "$server" >"$record"
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
