#!/usr/bin/env bash
# The start and the end of a run of one build's tests: test_run.sh begin|end RUN_FOLDER
# Each test keeps its temporary files under RUN_FOLDER (its TMPDIR, where Wine too keeps its
# server's folder), records there the X displays it starts, and every process it starts carries
# PELMAROK_TEST_RUN=RUN_FOLDER or TMPDIR=RUN_FOLDER in its environment. begin removes what an
# earlier run of this build left when it was killed, by those marks alone, so nothing of any
# other checkout's runs; end removes what this run left. One run of a build at a time.
set -uo pipefail
step=$1 run=$2
mark="PELMAROK_TEST_RUN=$run"

marked_processes() {
    local process
    for process in /proc/[0-9]*; do
        [[ "${process#/proc/}" == "$$" ]] && continue
        tr '\0' '\n' 2>/dev/null <"$process/environ" |
            grep -qxF -e "$mark" -e "TMPDIR=$run" && echo "${process#/proc/}"
    done
}

# The processes first: with them go the mount namespaces of the tests, and what they mounted.
mapfile -t processes < <(marked_processes)
if ((${#processes[@]} > 0)); then
    echo "ending ${#processes[@]} processes left by a run of this build"
    kill -KILL "${processes[@]}" 2>/dev/null
    for _ in $(seq 300); do
        alive=0
        for pid in "${processes[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        ((alive)) || break
        sleep 0.1
    done
fi

# Mounts and loop devices made outside a namespace of the test's own, deepest first.
awk '{print $5}' /proc/self/mountinfo | grep -F "$run/" | sort -r | while read -r point; do
    echo "unmounting $point"
    umount -l "$(printf '%b' "$point")"
done
losetup -nO NAME,BACK-FILE 2>/dev/null | while read -r device file; do
    [[ "$file" == "$run/"* ]] || continue
    echo "releasing $device ($file)"
    losetup -d "$device"
done

# An X server killed leaves its socket (and a lock, where it took one): only those of servers
# this run recorded, dead, and only a socket no server listens on any more.
for record in "$run"/displays/*; do
    [[ -f "$record" ]] || continue
    display=${record##*/} pid=$(cat "$record")
    kill -0 "$pid" 2>/dev/null && continue
    lock="/tmp/.X$display-lock" socket="/tmp/.X11-unix/X$display"
    [[ -f "$lock" && "$(tr -d ' \n' <"$lock")" == "$pid" ]] && rm -f "$lock"
    if [[ -S "$socket" ]] && ! grep -q " $socket\$" /proc/net/unix; then
        echo "removing the socket of display :$display"
        rm -f "$socket"
    fi
done

rm -rf "$run"
[[ "$step" == begin ]] && mkdir -p "$run/displays"
exit 0
