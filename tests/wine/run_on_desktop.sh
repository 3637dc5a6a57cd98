#!/usr/bin/env bash
# Runs a Windows test program under Wine in a desktop session of this X server, with the
# Japanese fonts the windows name: run_on_desktop.sh BUILD WINE PROGRAM ARGUMENTS...
set -euo pipefail
build=$1 wine=$2
shift 2
source "$(dirname "$0")/wine_prefix.sh"
source "$(dirname "$0")/../e2e/x11_helpers.sh"
start_desktop_session
trap end_desktop_session EXIT
"$wine" "$@"
