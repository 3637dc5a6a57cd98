#!/usr/bin/env bash
# A terminate signal that comes the moment the splash window is mapped, before the program has
# settled, still ends it: signal_at_start_e2e.sh PROGRAM MAP_LATENCY
set -euo pipefail
program=$1 map_latency=$2
source "$(dirname "$0")/x11_helpers.sh"
# The signal falls at a slightly different moment each time.
for attempt in $(seq 12); do
    # map_latency sends SIGTERM as soon as the window is mapped, then waits for the end.
    timeout 10 "$map_latency" 324 152 "$program" >/dev/null ||
        fail "attempt $attempt: the program outlived a terminate signal at start-up"
done
echo "ended on every signal at start-up"
