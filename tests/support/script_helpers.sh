# Sourced by the test scripts: how a test fails, skips, waits, and keeps its mounts to itself.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# For a test that cannot run what it exists to prove. Under CI (CI set) that is a failure with
# its reason; elsewhere a skip (exit 77), which scripts/test lists with its reason.
skip() {
    if [[ -n "${CI:-}" ]]; then
        echo "FAIL: cannot run here, which under CI is a failure: $*" >&2
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}

# Waits up to $2 seconds for process $1, a child of this shell, to end, and reaps it, leaving its
# status in $exit_status; false when it still runs.
wait_for_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq $((seconds * 20))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && return 1
    exit_status=0
    wait "$pid" 2>/dev/null || exit_status=$?
}

# Waits for process $1, a child of this shell, to end after $2 (what asked it to end), for as
# long as only a hang takes, and says how long it took: a loaded machine is slow to end a program.
expect_end() {
    local pid=$1 what=$2 started
    started=$(date +%s%N)
    wait_for_exit "$pid" 60 || fail "still running 60 s after $what"
    echo "the program ended $((($(date +%s%N) - started) / 1000000)) ms after $what"
}

# Waits until a copy into the camera folder $1 has made its temporary, its first sign of progress.
# A loaded machine may take long to get there; the limit is for a copy that never starts.
wait_for_copy_start() {
    for _ in $(seq 1200); do
        compgen -G "$1/PL*.TMP" >/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# Runs the rest of the test in a mount namespace of its own, where what it mounts is seen by no
# one else and goes with its last process, even when that is killed: call it with "$@" first.
use_private_mounts() {
    [[ -n "${PELMAROK_PRIVATE_MOUNTS:-}" ]] && return
    [[ $(id -u) == 0 ]] || skip "needs root, to mount in a namespace of its own"
    PELMAROK_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private -- bash "$0" "$@"
}

# The FUSE device itself, not something put in its place.
have_fuse() {
    [[ -c /dev/fuse && "$(stat -c %t:%T /dev/fuse)" == a:e5 ]]
}
