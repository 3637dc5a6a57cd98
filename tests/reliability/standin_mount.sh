# Sourced by the card tests and the bench: a card stand-in served through FUSE at $work/fuse, a
# loop device over it, a kernel file system on that (vfat where the kernel has it, else ext2)
# mounted at $work/card as drive S, with its camera folder.
#   mount_standin_card STANDIN SIZE_MIB [card_standin options]
# Needs $work; sets $standin_fs and $standin_driver.
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

kernel_has_vfat() {
    grep -qw vfat /proc/filesystems || { modprobe vfat 2>/dev/null && grep -qw vfat /proc/filesystems; }
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

mount_standin_card() {
    local standin=$1 mib=$2
    shift 2
    [[ $(id -u) == 0 ]] || skip "needs root"
    [[ -c /dev/fuse && -c /dev/loop-control ]] || skip "needs /dev/fuse and /dev/loop-control"
    local command
    for command in losetup mkfs.ext2 mountpoint fusermount3; do
        command -v "$command" >/dev/null || fail "$command is not installed"
    done
    mkdir -p "$work/fuse" "$work/card" "$work/config/pelmarok/drives"
    ln -sfn "$work/card" "$work/config/pelmarok/drives/s"
    export XDG_CONFIG_HOME="$work/config"
    truncate -s "${mib}M" "$work/backing.img"
    "$standin" "$@" "$work/backing.img" "$work/fuse" >"$work/standin.log" 2>&1 &
    standin_driver=$!
    wait_for 100 mountpoint -q "$work/fuse" || fail "the stand-in did not mount: $(cat "$work/standin.log")"
    standin_loop=$(losetup --find --show "$work/fuse/card.img") || skip "no loop device could be set up"
    if kernel_has_vfat; then
        standin_fs=vfat
        mkfs.fat -F 32 -s 8 -n MINISD "$standin_loop" >/dev/null || fail "mkfs.fat failed"
    else
        standin_fs=ext2
        mkfs.ext2 -q -b 4096 -L MINISD "$standin_loop" || fail "mkfs.ext2 failed"
    fi
    mount -t "$standin_fs" "$standin_loop" "$work/card" || fail "the $standin_fs card did not mount"
    mkdir -p "$work/card/DCIM/100KKC24"
    sync
}

# What the card has served so far: "READ WRITTEN" in bytes.
standin_counts() {
    awk '/^read/ {r = $2} /^written/ {w = $2} END {print r, w}' "$work/fuse/stats"
}

unmount_standin_card() {
    if mountpoint -q "$work/card"; then
        timeout 60 umount "$work/card" || fail "the card did not unmount within 60 s"
    fi
    if [[ -n "${standin_loop:-}" ]]; then
        timeout 30 losetup -d "$standin_loop" || fail "the loop device was not released within 30 s"
        standin_loop=
    fi
    if mountpoint -q "$work/fuse"; then
        timeout 30 fusermount3 -u "$work/fuse" || fail "the stand-in did not unmount within 30 s"
    fi
    if [[ -n "${standin_driver:-}" ]]; then
        wait_for 100 eval '! kill -0 "$standin_driver" 2>/dev/null' ||
            fail "the stand-in did not end within 10 s"
        wait "$standin_driver" || fail "the stand-in ended badly: $(cat "$work/standin.log")"
        standin_driver=
    fi
}

remove_standin_work() {
    mountpoint -q "$work/card" && umount -l "$work/card"
    [[ -n "${standin_loop:-}" ]] && losetup -d "$standin_loop" 2>/dev/null
    mountpoint -q "$work/fuse" && fusermount3 -uz "$work/fuse"
    [[ -n "${standin_driver:-}" ]] && kill "$standin_driver" 2>/dev/null
    rm -rf "$work"
}
