# Sourced in the guest before the test's script: the card as a user's desktop mounts it, and
# one press of 実行 on it. The card is /dev/card; results go to the console and to /out.

fail() {
    echo "FAIL: $*"
    exit 1
}

# Names each disk /dev/SERIAL by its serial number, whatever order it was found in, and waits
# up to 10 s for the disks named.
wait_for_disks() {
    local serial missing
    for _ in $(seq 200); do
        for disk in /sys/block/vd*; do
            [ -r "$disk/serial" ] && ln -sfn "/dev/${disk##*/}" "/dev/$(cat "$disk/serial")"
        done
        missing=
        for serial in "$@"; do [ -b "/dev/$serial" ] || missing=$serial; done
        [ -z "$missing" ] && return 0
        sleep 0.05
    done
    return 1
}

# Asks the host for WORDS (run_guest.sh's --host-hook) and waits until it has done them: the host
# writes the count of what it has done on the disk "answers", read past the guest's cache.
host_asked=0
ask_host() {
    local answer
    host_asked=$((host_asked + 1))
    echo "@host $*"
    for _ in $(seq 6000); do
        answer=$(dd if=/dev/answers bs=512 count=1 iflag=direct 2>/dev/null | head -n 1)
        [ "${answer#answered }" -ge "$host_asked" ] 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# As udisks mounts a FAT card for a desktop user, unless other options are given; the card at
# /card, or the disk and folder given.
mount_card() {
    local type=${1:-vfat} options=${2:-} device=${3:-/dev/card} folder=${4:-/card}
    if [ -z "$options" ]; then
        case "$type" in
        vfat) options=uid=0,gid=0,shortname=mixed,dmask=0077,utf8=1,showexec,flush ;;
        *) options=uid=0,gid=0,dmask=0077,iocharset=utf8 ;;
        esac
    fi
    mkdir -p "$folder"
    mount -t "$type" -o "$options" "$device" "$folder" || fail "could not mount $device as $type"
}

unmount_card() {
    umount "${1:-/card}" || fail "could not unmount ${1:-/card}"
}

# Drive LETTER is the card's mount point, as the program maps letters on Linux.
map_drive() {
    local letter=$1 folder=${2:-/card}
    mkdir -p "$HOME/.config/pelmarok/drives"
    ln -sfn "$folder" "$HOME/.config/pelmarok/drives/$letter"
}

# One press of 実行: transfer SOURCE LETTER [KILL_STEP]. Prints the tool's answer; its status
# is the tool's.
transfer() {
    PELMAROK_KILL_AT=${3:-} transfer_tool "$1" "$2"
}

# The name of the photo a transfer's answer names.
saved_name() {
    echo "$1" | sed -n 's/^\(KC[1-4]\{6\}\.JPG\)という名前で保存しました。.*/\1/p' | head -n 1
}

# A file of SIZE bytes (with a K or M suffix) of random bytes.
random_file() {
    head -c "$2" /dev/urandom >"$1"
}
