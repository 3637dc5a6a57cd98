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

# need_commands COMMAND...: fails, naming the first of them that is not installed.
need_commands() {
    local command
    for command in "$@"; do
        command -v "$command" >/dev/null || fail "$command is not installed"
    done
}

# map_card_drive LETTER FOLDER: the program's drive LETTER is FOLDER (made here), in a
# configuration of the test's own under $work.
map_card_drive() {
    mkdir -p "$2" "$work/config/pelmarok/drives"
    ln -sfn "$2" "$work/config/pelmarok/drives/$1"
    export XDG_CONFIG_HOME="$work/config"
}

# wait_for_fuse_mount FOLDER PID LOG WHAT: until the FUSE driver PID serves FOLDER or has given
# up, which fails naming WHAT with the driver's LOG. The limit is for a driver that hangs.
wait_for_fuse_mount() {
    local folder=$1 pid=$2 log=$3 what=$4
    for _ in $(seq 1200); do
        mountpoint -q "$folder" || ! kill -0 "$pid" 2>/dev/null && break
        sleep 0.1
    done
    mountpoint -q "$folder" || fail "$what did not mount: $(cat "$log")"
}

# make_camera_card IMAGE SIZE [mkfs.fat OPTIONS]: a sparse image of SIZE (as truncate reads it),
# formatted by mkfs.fat with OPTIONS, holding the camera folder DCIM/100KKC24.
make_camera_card() {
    local image=$1 size=$2
    shift 2
    truncate -s "$size" "$image"
    mkfs.fat "$@" "$image" >/dev/null
    mmd -i "$image" ::DCIM ::DCIM/100KKC24
}
