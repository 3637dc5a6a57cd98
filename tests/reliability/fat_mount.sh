# Sourced by the card tests: a 16 MiB FAT16 image mounted through FUSE at $work/mnt as drive M,
# with its camera folder; or, with mount_fat_card_on_loop, fusefat on a loop device, as it mounts
# a card in a reader. Needs $work; sets $driver to the FUSE daemon's process. A test that mounts
# calls use_private_mounts first, so that its card is its own.
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_helpers.sh"

mount_fat_card() {
    [[ $(id -u) == 0 ]] || skip "needs root, to mount the FAT card"
    have_fuse || skip "needs /dev/fuse, to mount the FAT card through fusefat"
    need_commands fusefat mkfs.fat fsck.fat mcopy fusermount
    map_card_drive m "$work/mnt"
    make_camera_card "$work/card.img" 16M -F 16 -n MINISD
    # In the foreground, so that its end can be waited for after unmounting. One thread, and
    # files removed at once (hard_remove) as a kernel driver removes them. Otherwise FUSE keeps
    # a removed file that is still open under a long hidden name, as when a transfer's clean-up
    # takes another's temporary in the instant before its lock. The driver's directory then
    # grew into a photo's cluster. Its allocation is not safe against parallel requests either.
    start_fusefat "$work/card.img"
}

start_fusefat() {
    fusefat -f -s -o rw+,hard_remove "$1" "$work/mnt" >"$work/fusefat.log" 2>&1 &
    driver=$!
    wait_for_fuse_mount "$work/mnt" "$driver" "$work/fusefat.log" fusefat
}

# mount_fat_card_on_loop SIZE_MIB FAT_BITS [IMAGE]: IMAGE (by default $work/card.img, made
# here) on a loop device of its own, formatted there and mounted through fusefat as drive M.
# A card in a reader is a block device: what fusefat writes stays in the system's cache of it
# until that is flushed. Sets $fat_loop; run prepare_fat_card_on_loop first to change the
# volume before fusefat mounts it.
mount_fat_card_on_loop() {
    prepare_fat_card_on_loop "$@"
    start_fusefat "$fat_loop"
}

prepare_fat_card_on_loop() {
    local mib=$1 bits=$2 image=${3:-$work/card.img}
    [[ $(id -u) == 0 ]] || skip "needs root, to mount the FAT card"
    have_fuse || skip "needs /dev/fuse, to mount the FAT card through fusefat"
    [[ -c /dev/loop-control ]] || skip "needs /dev/loop-control, to put the card on a loop device"
    need_commands fusefat mkfs.fat fsck.fat mcopy fusermount losetup blockdev
    map_card_drive m "$work/mnt"
    [[ -e "$image" ]] || truncate -s "${mib}M" "$image"
    fat_loop=$(losetup --find --show "$image") || skip "no loop device could be set up"
    # FAT16 with 4 KiB clusters, aligned, so that a photo's 4 KiB blocks are the card's.
    local clusters=()
    ((bits == 16)) && clusters=(-s 8)
    mkfs.fat -F "$bits" "${clusters[@]}" -n MINISD "$fat_loop" >/dev/null 2>&1 || fail "mkfs.fat failed"
    # mtools asks a loop device for a disk's geometry, and says so.
    MTOOLS_SKIP_CHECK=1 mmd -i "$fat_loop" ::DCIM ::DCIM/100KKC24 2>/dev/null ||
        fail "the camera folder could not be made"
}

# Sectors of the loop device read and written so far: "READ WRITTEN".
fat_loop_sectors() {
    awk '{print $3, $7}' "/sys/block/${fat_loop#/dev/}/stat"
}

# A loaded disk can hold fusefat's last writes of the image for minutes: the limits are for a
# driver that hangs, and a step that does not finish is named.
unmount_fat_card() {
    if mountpoint -q "$work/mnt"; then
        timeout 300 fusermount -u "$work/mnt" || fail "the FAT card did not unmount within 300 s"
    fi
    if [[ -n "${driver:-}" ]]; then
        wait_for_exit "$driver" 300 || fail "fusefat did not end within 300 s of its unmount"
        ((exit_status == 0)) || fail "fusefat ended badly: $(cat "$work/fusefat.log")"
    fi
    driver=
    if [[ -n "${fat_loop:-}" ]]; then
        timeout 300 losetup -d "$fat_loop" || fail "the loop device was not released within 300 s"
        fat_loop=
    fi
}

# Unmounts and judges the image offline.
check_fat_image() {
    unmount_fat_card
    local status=0
    timeout 600 fsck.fat -n "$work/card.img" || status=$?
    ((status != 124)) || fail "fsck.fat did not finish within 600 s"
    ((status == 0)) || fail "the FAT image is damaged"
}

# The EXIT trap's clean-up: every step, also after one that failed.
remove_work() {
    set +e
    mountpoint -q "$work/mnt" && { timeout 30 fusermount -u "$work/mnt" || fusermount -uz "$work/mnt"; }
    [[ -n "${driver:-}" ]] && kill "$driver" 2>/dev/null
    [[ -n "${fat_loop:-}" ]] && losetup -d "$fat_loop" 2>/dev/null
    rm -rf "$work"
}
