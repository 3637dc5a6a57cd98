#!/usr/bin/env bash
# Boots Debian's cloud kernel in qemu with a busybox initramfs and runs a shell script there,
# with a card image as the guest's block device /dev/vda, served by nbdkit. The card is
# mounted by the kernel's own drivers, as a user's card is.
#
#   run_guest.sh --card IMAGE --script GUEST_SCRIPT [options]
#     --card IMAGE          the card, served by nbdkit's file plugin
#     --plugin 'PLUGIN ARGS...'  another nbdkit plugin instead (its words as nbdkit takes them)
#     --filter 'NAME ARGS...'    an nbdkit filter with its parameters (repeatable, outermost
#                           first), e.g. --filter 'rate rate=20M'
#     --disk NAME=IMAGE     another disk, served by qemu itself, as the guest's /dev/NAME
#                           (repeatable)
#     --log-writes FILE     records every write and flush in dm-log-writes form (qemu's
#                           blklogwrites)
#     --bin PATH            a program for the guest's /bin, with the libraries ldd lists
#                           (repeatable)
#     --file SOURCE[:DEST]  a file for the guest, at /data/NAME or at DEST (repeatable)
#     --script FILE         what the guest runs, with /lib/guest.sh sourced
#     --out DIR             what the guest left in /out comes back here
#     --host-hook PROGRAM   run on the host, with the words that follow, for each console line
#                           "@host WORDS"; it sees NBDKIT_PID, NBDKIT_SOCKET, QMP_SOCKET and
#                           RESTART_NBDKIT (a command that serves the card again)
#     --memory MIB          the guest's memory (512)
#     --timeout SECONDS     the whole run at most (1200)
# The guest's console is printed (and kept in DIR/console.log with --out); the script's exit
# status is this script's. Exit 77 when this machine cannot run a guest and CI is not set.
# PELMAROK_GUEST_ACCEL=kvm|tcg chooses; by default KVM where it boots, else TCG.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
card= plugin= log_writes= script= out= hook= memory=512 timeout_s=1200
filters=() bins=() files=() disks=()
while (($#)); do
    (($# >= 2)) || { echo "run_guest.sh: $1 needs a value" >&2; exit 2; }
    case "$1" in
    --card) card=$2 ;;
    --plugin) plugin=$2 ;;
    --filter) filters+=("$2") ;;
    --disk) disks+=("$2") ;;
    --log-writes) log_writes=$2 ;;
    --bin) bins+=("$2") ;;
    --file) files+=("$2") ;;
    --script) script=$2 ;;
    --out) out=$2 ;;
    --host-hook) hook=$2 ;;
    --memory) memory=$2 ;;
    --timeout) timeout_s=$2 ;;
    *) echo "run_guest.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[[ -n "$script" && ( -n "$card" || -n "$plugin" ) ]] || {
    echo "usage: run_guest.sh --card IMAGE --script FILE [options]" >&2
    exit 2
}

# shellcheck source=tests/card_vm/guest_kernel.sh
source "$here/guest_kernel.sh"
find_guest_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/card-vm.XXXXXX")
nbdkit_pid= qemu_pid=
cleanup() {
    [[ -n "$qemu_pid" ]] && kill "$qemu_pid" 2>/dev/null
    [[ -n "$nbdkit_pid" ]] && kill "$nbdkit_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# The disks the guest waits for, by serial number.
echo card out answers "${disks[@]%%=*}" >"$work/disks"
build_initramfs "$work/initramfs.gz" "$script" "${bins[@]/#/bin:}" "${files[@]/#/file:}" \
    "file:$work/disks:/etc/disks"

# The card, served on a socket of its own; the hook may end it (a pulled card) and serve it
# again.
socket="$work/card.sock"
nbdkit_words=() filter_args=()
for filter in ${filters[@]+"${filters[@]}"}; do
    read -ra words <<<"$filter"
    nbdkit_words+=("--filter=${words[0]}")
    filter_args+=("${words[@]:1}")
done
if [[ -n "$plugin" ]]; then
    read -ra plugin_words <<<"$plugin"
else
    plugin_words=(file "file=$card" cache=none)
fi
start_nbdkit() {
    rm -f "$socket"
    nbdkit -f --exit-with-parent -U "$socket" "${nbdkit_words[@]}" "${plugin_words[@]}" ${filter_args[@]+"${filter_args[@]}"} \
        >>"$work/nbdkit.log" 2>&1 &
    nbdkit_pid=$!
    for _ in $(seq 200); do [[ -S "$socket" ]] && return 0; sleep 0.02; done
    echo "nbdkit did not start: $(cat "$work/nbdkit.log")" >&2
    return 1
}
start_nbdkit

# Results come back on a second disk, a tar archive the guest writes; on a third the host
# counts the hooks it has run, for a guest that waits for one (ask_host).
truncate -s 256M "$work/out.img"
truncate -s 4096 "$work/answers.img"

card_node='{"driver":"nbd","node-name":"card","server":{"type":"unix","path":"'"$socket"'"},"reconnect-delay":0}'
drive_args=(-blockdev "$card_node")
device_node=card
if [[ -n "$log_writes" ]]; then
    : >"$log_writes"
    drive_args+=(-blockdev '{"driver":"file","node-name":"logfile","filename":"'"$log_writes"'"}'
        -blockdev '{"driver":"blklogwrites","node-name":"logged","file":"card","log":"logfile","log-sector-size":512}')
    device_node=logged
fi
drive_args+=(-device "virtio-blk-pci,drive=$device_node,id=card-device,serial=card"
    -blockdev '{"driver":"file","node-name":"out","filename":"'"$work/out.img"'"}'
    -device "virtio-blk-pci,drive=out,serial=out"
    -blockdev '{"driver":"file","node-name":"answers","filename":"'"$work/answers.img"'"}'
    -device "virtio-blk-pci,drive=answers,serial=answers")
for disk in "${disks[@]}"; do
    drive_args+=(-blockdev '{"driver":"file","node-name":"'"${disk%%=*}"'","filename":"'"$(realpath "${disk#*=}")"'"}'
        -device "virtio-blk-pci,drive=${disk%%=*},serial=${disk%%=*}")
done

# A host under load delays the emulated timer past the kernel's check of the IO-APIC
# timer, which then panics; the check proves nothing about the card.
boot() {
    local accel=$1
    local machine=(-accel "$accel" -cpu max -smp 1)
    [[ "$accel" == kvm ]] && machine=(-accel kvm -cpu host -smp 2)
    : >"$work/console.log"
    # Ends with this script, however it ends.
    setpriv --pdeathsig KILL qemu-system-x86_64 "${machine[@]}" -m "$memory" -nodefaults -no-reboot -display none \
        -kernel "$guest_kernel" -initrd "$work/initramfs.gz" \
        -append "console=ttyS0 quiet loglevel=3 panic=-1 no_timer_check accel=$accel" \
        -chardev "file,id=console,path=$work/console.log" -serial chardev:console \
        -qmp "unix:$work/qmp.sock,server=on,wait=off" \
        "${drive_args[@]}" >"$work/qemu.log" 2>&1 &
    qemu_pid=$!
}

# Follows the console: prints it, answers the hooks, notices that the guest started.
follow_console() {
    local seen=0 line answered=0
    while true; do
        local lines
        lines=$(tail -n +$((seen + 1)) "$work/console.log" 2>/dev/null | tr -d '\r') || true
        if [[ -n "$lines" ]]; then
            while IFS= read -r line; do
                seen=$((seen + 1))
                case "$line" in
                "@host "*)
                    [[ -n "$hook" ]] || { echo "a host hook was asked for but none given" >&2; continue; }
                    NBDKIT_PID=$nbdkit_pid NBDKIT_SOCKET=$socket QMP_SOCKET=$work/qmp.sock \
                        RESTART_NBDKIT="$restart_command" "$hook" ${line#@host } || true
                    [[ -f "$work/nbdkit.pid.new" ]] && nbdkit_pid=$(cat "$work/nbdkit.pid.new")
                    answered=$((answered + 1))
                    printf 'answered %d\n' "$answered" | dd of="$work/answers.img" conv=notrunc status=none
                    ;;
                "@guest-up")
                    started=1
                    up_after=$(awk -v now="$EPOCHREALTIME" -v start="$boot_clock" 'BEGIN { printf "%.1f", now - start }')
                    ;;
                *) printf '%s\n' "$line" ;;
                esac
            done <<<"$lines"
            # tail counts a last line without its newline too; count only whole lines.
            seen=$(grep -c '' "$work/console.log" 2>/dev/null || echo 0)
            [[ -n "$(tail -c 1 "$work/console.log")" ]] && seen=$((seen - 1))
        fi
        kill -0 "$qemu_pid" 2>/dev/null || return 0
        if ((started == 0 && SECONDS - boot_start > boot_limit)); then
            return 1
        fi
        ((SECONDS - run_start < timeout_s)) || { echo "the guest did not end within ${timeout_s} s" >&2; return 2; }
        sleep 0.05
    done
}

# A hook serves the card again (after pulling it) through this command.
restart_command="$work/restart-nbdkit"
{
    echo '#!/usr/bin/env bash'
    printf 'cd %q\n' "$PWD"
    printf 'rm -f %q\n' "$socket"
    printf '%q ' nbdkit -f -U "$socket" "${nbdkit_words[@]}" "${plugin_words[@]}" ${filter_args[@]+"${filter_args[@]}"}
    printf '>>%q 2>&1 &\n' "$work/nbdkit.log"
    printf 'echo $! >%q\n' "$work/nbdkit.pid.new"
    printf 'for _ in $(seq 200); do [[ -S %q ]] && break; sleep 0.02; done\n' "$socket"
} >"$restart_command"
chmod +x "$restart_command"

run_start=$SECONDS
status=
for accel in $(guest_accels); do
    started=0 boot_start=$SECONDS boot_clock=$EPOCHREALTIME up_after=?
    # KVM boots in well under a second where it works; under TCG a loaded machine is slow.
    boot_limit=$([[ "$accel" == kvm ]] && echo 8 || echo 120)
    boot "$accel"
    follow_status=0
    follow_console || follow_status=$?
    if ((follow_status == 1)); then
        echo "guest: no start under $accel within ${boot_limit} s, trying the next" >&2
        [[ "$accel" == kvm ]] && remember_kvm no
        kill "$qemu_pid" 2>/dev/null; wait "$qemu_pid" 2>/dev/null || true
        qemu_pid=
        continue
    fi
    wait "$qemu_pid" 2>/dev/null || true
    qemu_pid=
    ((follow_status == 0)) || { status=124; break; }
    [[ "$accel" == kvm ]] && remember_kvm yes
    echo "guest: $guest_kernel_version under $accel, initramfs $(($(stat -c %s "$work/initramfs.gz") / 1024)) KiB, init after $up_after s, ran $((SECONDS - boot_start)) s" >&2
    status=$(sed -n 's/^@exit \([0-9]*\).*/\1/p' "$work/console.log" | tail -n 1)
    [[ -n "$status" ]] || { echo "guest: ended without an exit status: $(tail -c 2000 "$work/qemu.log")" >&2; status=125; }
    break
done
[[ -n "$status" ]] || { echo "guest: did not start under any accelerator" >&2; status=125; }

if [[ -n "$out" ]]; then
    mkdir -p "$out"
    cp "$work/console.log" "$out/console.log"
    cp "$work/nbdkit.log" "$out/nbdkit.log"
    tar -xf "$work/out.img" -C "$out" 2>/dev/null || true
fi
exit "$status"
