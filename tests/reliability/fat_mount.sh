# Sourced by the card tests: a 16 MiB FAT16 image mounted through FUSE at $work/mnt as drive M,
# with its camera folder. Needs $work; sets $driver to the FUSE daemon's process.
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

mount_fat_card() {
    [[ $(id -u) == 0 && -c /dev/fuse ]] || skip "needs root and /dev/fuse"
    local command
    for command in fusefat mkfs.fat fsck.fat mcopy fusermount; do
        command -v "$command" >/dev/null || fail "$command is not installed"
    done
    mkdir -p "$work/mnt" "$work/config/pelmarok/drives"
    ln -sfn "$work/mnt" "$work/config/pelmarok/drives/m"
    export XDG_CONFIG_HOME="$work/config"
    dd if=/dev/zero of="$work/card.img" bs=1M count=16 status=none
    mkfs.fat -F 16 -n MINISD "$work/card.img" >/dev/null
    mmd -i "$work/card.img" ::DCIM ::DCIM/100KKC24
    # In the foreground, so that its end can be waited for after unmounting. One thread, and
    # files removed at once (hard_remove) as a kernel driver removes them. Otherwise FUSE keeps
    # a removed file that is still open under a long hidden name, as when a transfer's clean-up
    # takes another's temporary in the instant before its lock. The driver's directory then
    # grew into a photo's cluster. Its allocation is not safe against parallel requests either.
    fusefat -f -s -o rw+,hard_remove "$work/card.img" "$work/mnt" >"$work/fusefat.log" 2>&1 &
    driver=$!
    for _ in $(seq 100); do mountpoint -q "$work/mnt" && break; sleep 0.05; done
    mountpoint -q "$work/mnt" || fail "fusefat did not mount: $(cat "$work/fusefat.log")"
}

# Every wait is bounded, and a step that does not finish is named.
unmount_fat_card() {
    if mountpoint -q "$work/mnt"; then
        timeout 30 fusermount -u "$work/mnt" || fail "the FAT card did not unmount within 30 s"
    fi
    if [[ -n "${driver:-}" ]]; then
        for _ in $(seq 300); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$driver" 2>/dev/null && fail "fusefat did not end within 30 s of its unmount"
        wait "$driver" || fail "fusefat ended badly: $(cat "$work/fusefat.log")"
    fi
    driver=
}

# Unmounts and judges the image offline.
check_fat_image() {
    unmount_fat_card
    local status=0
    timeout 120 fsck.fat -n "$work/card.img" || status=$?
    ((status != 124)) || fail "fsck.fat did not finish within 120 s"
    ((status == 0)) || fail "the FAT image is damaged"
}

remove_work() {
    mountpoint -q "$work/mnt" && { timeout 30 fusermount -u "$work/mnt" || fusermount -uz "$work/mnt"; }
    [[ -n "${driver:-}" ]] && kill "$driver" 2>/dev/null
    rm -rf "$work"
}
