# Sourced by the card tests and the bench: a card stand-in served through FUSE at $work/fuse, a
# loop device over it, a kernel file system on that (vfat where the kernel has it, else ext2)
# mounted at $work/card as drive S, with its camera folder.
#   mount_standin_card STANDIN SIZE_MIB [card_standin options]
# Needs $work; sets $standin_fs and $standin_driver. The loop device goes with the card's mount,
# also when the test is killed in a mount namespace of its own (use_private_mounts).
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_helpers.sh"

kernel_has_vfat() {
    grep -qw vfat /proc/filesystems || { modprobe vfat 2>/dev/null && grep -qw vfat /proc/filesystems; }
}

mount_standin_card() {
    local standin=$1 mib=$2
    shift 2
    [[ $(id -u) == 0 ]] || skip "needs root, to mount the card's stand-in"
    have_fuse || skip "needs /dev/fuse, to serve the card's stand-in"
    [[ -c /dev/loop-control ]] || skip "needs /dev/loop-control, to put a loop device over the stand-in"
    need_commands losetup mkfs.ext2 mkfs.fat mountpoint fusermount3
    losetup --find >/dev/null 2>&1 || skip "no loop device is free"
    map_card_drive s "$work/card"
    serve_standin "$standin" "$mib" "$@"
    local image="$work/fuse/card.img"
    if kernel_has_vfat; then
        standin_fs=vfat
        mkfs.fat -F 32 -s 8 -n MINISD "$image" >/dev/null || fail "mkfs.fat failed"
    else
        standin_fs=ext2
        mkfs.ext2 -F -q -b 4096 -L MINISD "$image" || fail "mkfs.ext2 failed"
    fi
    # Through mount's own loop device, which is released with the mount.
    mount -o loop -t "$standin_fs" "$image" "$work/card" || fail "the $standin_fs card did not mount"
    mkdir -p "$work/card/DCIM/100KKC24"
    sync
}

# serve_standin STANDIN SIZE_MIB [card_standin options]: the stand-in alone, its image at
# $work/fuse/card.img over a backing file of that size. Sets $standin_driver.
serve_standin() {
    local standin=$1 mib=$2
    shift 2
    mkdir -p "$work/fuse"
    truncate -s "${mib}M" "$work/backing.img"
    "$standin" "$@" "$work/backing.img" "$work/fuse" >"$work/standin.log" 2>&1 &
    standin_driver=$!
    wait_for_fuse_mount "$work/fuse" "$standin_driver" "$work/standin.log" "the stand-in"
}

# What the card has served so far: "READ WRITTEN" in bytes.
standin_counts() {
    awk '/^read/ {r = $2} /^written/ {w = $2} END {print r, w}' "$work/fuse/stats"
}

# The limits are for a card that hangs; a step that does not finish is named.
unmount_standin_card() {
    if mountpoint -q "$work/card"; then
        timeout 300 umount "$work/card" || fail "the card did not unmount within 300 s"
    fi
    if mountpoint -q "$work/fuse"; then
        timeout 300 fusermount3 -u "$work/fuse" || fail "the stand-in did not unmount within 300 s"
    fi
    if [[ -n "${standin_driver:-}" ]]; then
        wait_for_exit "$standin_driver" 300 || fail "the stand-in did not end within 300 s"
        ((exit_status == 0)) || fail "the stand-in ended badly: $(cat "$work/standin.log")"
        standin_driver=
    fi
}

# The EXIT trap's clean-up: every step, also after one that failed.
remove_standin_work() {
    set +e
    mountpoint -q "$work/card" && umount -l "$work/card"
    mountpoint -q "$work/fuse" && fusermount3 -uz "$work/fuse"
    [[ -n "${standin_driver:-}" ]] && kill "$standin_driver" 2>/dev/null
    rm -rf "$work"
}
