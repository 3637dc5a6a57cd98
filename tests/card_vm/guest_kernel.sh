# Sourced by run_guest.sh: finds the kernel and the tools a guest needs, and builds its
# initramfs.

# What the guest loads, in this order with what each needs before it: the card's bus and
# disk, FAT and the character sets vfat's mount options name, exFAT for SDXC cards.
guest_modules=(virtio_pci virtio_blk vfat nls_cp437 nls_ascii nls_iso8859_1 nls_utf8 exfat)

# Without a guest, a test cannot show what it exists to show: under CI that fails, elsewhere
# it is skipped with the reason.
cannot_run_guest() {
    if [[ -n "${CI:-}" ]]; then
        echo "FAIL: $* (run: bash scripts/setup test)" >&2
        exit 1
    fi
    echo "SKIP: $* (run: bash scripts/setup test)"
    exit 77
}

# A test that writes and removes thousands of small files keeps them in memory where it can:
# as root, in a mount namespace of its own, which a killed test takes with it. A busy disk then
# does not set its pace. Call it first: it runs the script again in that namespace.
keep_scratch_in_memory() {
    [[ -n "${PELMAROK_SCRATCH_IN_MEMORY:-}" || $(id -u) != 0 ]] && return 0
    unshare --mount --propagation private true 2>/dev/null || return 0
    PELMAROK_SCRATCH_IN_MEMORY=1 exec unshare --mount --propagation private -- bash "$0" "$@"
}

# scratch_folder NAME: a new folder for the test's files, in memory after keep_scratch_in_memory.
scratch_folder() {
    local folder
    folder=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    [[ -z "${PELMAROK_SCRATCH_IN_MEMORY:-}" ]] || mount -t tmpfs -o mode=0700 pelmarok-scratch "$folder"
    echo "$folder"
}

remove_scratch() {
    ! mountpoint -q "$1" || umount "$1"
    rm -rf "$1"
}

find_guest_tools() {
    local command
    for command in qemu-system-x86_64 nbdkit busybox cpio gzip modprobe; do
        command -v "$command" >/dev/null || cannot_run_guest "$command is not installed"
    done
    [[ -x /bin/busybox ]] && file_is_static /bin/busybox || cannot_run_guest "busybox is not the static one (busybox-static)"
    # The newest cloud kernel installed (linux-image-cloud-amd64), or the one named.
    guest_kernel=${PELMAROK_GUEST_KERNEL:-}
    if [[ -z "$guest_kernel" ]]; then
        guest_kernel=$(ls -1 /boot/vmlinuz-*-cloud-amd64 2>/dev/null | sort -V | tail -n 1)
    fi
    [[ -n "$guest_kernel" && -r "$guest_kernel" ]] ||
        cannot_run_guest "no readable cloud kernel in /boot (linux-image-cloud-amd64)"
    guest_kernel_version=${guest_kernel##*/vmlinuz-}
    [[ -d "/lib/modules/$guest_kernel_version" ]] ||
        cannot_run_guest "no modules for $guest_kernel_version in /lib/modules"
}

file_is_static() {
    ! ldd "$1" >/dev/null 2>&1
}

# KVM first where this machine offers it; run_guest.sh falls back to TCG when KVM does not
# boot (under some nested virtualisation the kernel never gets past its entry). That is
# remembered until the machine restarts, so that a suite of guests pays the wait once: in /tmp,
# not in a test run's own folder.
kvm_verdict=/tmp/pelmarok-kvm-boots-$(id -u)-$(cat /proc/sys/kernel/random/boot_id 2>/dev/null)
guest_accels() {
    case "${PELMAROK_GUEST_ACCEL:-}" in
    kvm | tcg) echo "$PELMAROK_GUEST_ACCEL" ;;
    *)
        if [[ -r /dev/kvm && -w /dev/kvm && "$(cat "$kvm_verdict" 2>/dev/null)" != no ]]; then
            echo kvm tcg
        else
            echo tcg
        fi
        ;;
    esac
}

remember_kvm() {
    [[ -n "${PELMAROK_GUEST_ACCEL:-}" ]] || echo "$1" >"$kvm_verdict" 2>/dev/null || true
}

# Copies a dynamically linked program and every library ldd lists for it into the tree.
copy_with_libraries() {
    local program=$1 root=$2 destination=$3 library
    install -D -m 755 "$program" "$root$destination"
    for library in $(ldd "$program" 2>/dev/null | grep -o '/[^ ]*' | sort -u); do
        [[ -e "$root$library" ]] || install -D -m 755 "$library" "$root$library"
    done
}

# build_initramfs OUTPUT SCRIPT [bin:PATH | file:SOURCE[:DEST]]...
build_initramfs() {
    local output=$1 script=$2 item module line
    shift 2
    local root
    root=$(mktemp -d "${TMPDIR:-/tmp}/card-vm-root.XXXXXX")
    mkdir -p "$root"/{bin,dev,proc,sys,tmp,card,out,data,root,lib/modules}
    cp /bin/busybox "$root/bin/busybox"
    : >"$root/lib/modules/order"
    for module in "${guest_modules[@]}"; do
        while read -r line; do
            line=${line#insmod }
            line=${line%% *}
            [[ "$line" == /* ]] || continue
            local name=${line##*/}
            grep -qx "$name" "$root/lib/modules/order" && continue
            cp "$line" "$root/lib/modules/$name"
            echo "$name" >>"$root/lib/modules/order"
        done < <(modprobe -S "$guest_kernel_version" --show-depends "$module")
    done
    for item in "$@"; do
        case "$item" in
        bin:*) item=${item#bin:}; copy_with_libraries "$item" "$root" "/bin/${item##*/}" ;;
        file:*)
            item=${item#file:}
            local source=${item%%:*} destination=/data/${item##*/}
            [[ "$item" == *:* ]] && destination=${item#*:}
            install -D -m 644 "$source" "$root$destination"
            ;;
        esac
    done
    cp "$here/guest.sh" "$root/lib/guest.sh"
    cp "$script" "$root/script.sh"
    cp "$here/guest_init.sh" "$root/init"
    chmod 755 "$root/init"
    (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$output"
    rm -rf "$root"
}
