#!/usr/bin/env bash
# Power cuts on the kernel's own vfat, replayed. One transfer is recorded in a guest, every block
# write and flush (qemu's blklogwrites), and the card is rebuilt as a cut may leave it: after each
# write in order, each FAT or folder write torn at each sector, and subsets of the writes since
# the last completed flush. Each state is judged offline: fsck.fat -n, every KC photo byte for
# byte against its source, the earlier photos intact; a sample also gets the next transfer in a
# guest, which must leave the card clean.
#   power_cuts.sh TRANSFER_TOOL POWER_CUT_STATES [three|fill|split|grow]...
#     three: a card holding three photos
#     fill:  a folder of 4028 photos, whose last cluster the transfer's two entries fill
#     split: 4029 photos: the temporary's entry would take the last slot and the photo's open a
#            new cluster, two sectors that vfat writes apart
#     grow:  a folder of 4030 photos, full, which the temporary must grow by a cluster
# PELMAROK_POWER_CUT_GUESTS: states per card given the next transfer, in one guest (6);
# PELMAROK_POWER_CUT_SEED: the seed of the subsets drawn (1).
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool=$1 states_tool=$2
shift 2
cards=("$@")
((${#cards[@]})) || cards=(three fill split grow)
guests=${PELMAROK_POWER_CUT_GUESTS:-6}
seed=${PELMAROK_POWER_CUT_SEED:-1}
source "$here/../support/script_helpers.sh"

# shellcheck source=tests/card_vm/guest_kernel.sh
source "$here/guest_kernel.sh"
keep_scratch_in_memory "$tool" "$states_tool" "$@"
find_guest_tools
for command in mkfs.fat fsck.fat mcopy mmd mdir sha256sum; do
    command -v "$command" >/dev/null || cannot_run_guest "$command is not installed"
done

work=$(scratch_folder power-cuts)
trap 'remove_scratch "$work"' EXIT

cat >"$work/transfer.sh" <<'GUEST'
mount_card vfat
map_drive f
answer=$(transfer /data/photo.jpg F) || echo "transfer failed: $answer"
echo "answer: $answer"
dmesg | grep 'FAT-fs.*error' | sed 's/^/kernel: /'
unmount_card
GUEST

# run_guest IMAGE PHOTO OUT [--log-writes LOG]: one press of 実行 on the card.
run_guest() {
    local image=$1 photo=$2 out=$3
    shift 3
    mkdir -p "$out"
    cp "$photo" "$out/photo.jpg"
    bash "$here/run_guest.sh" --card "$image" --script "$work/transfer.sh" --bin "$tool" \
        --file "$out/photo.jpg" --out "$out" --timeout 1200 "$@" >"$out/run.log" 2>&1 ||
        fail "the guest did not run: $(tail -n 20 "$out/run.log")"
}

# make_card CARD IMAGE: a 32 MiB FAT16 card as a phone formats it, with its earlier photos, and
# their hashes in $work/CARD/earlier.
make_card() {
    local card=$1 image=$2 count
    make_camera_card "$image" 32M -F 16 -n MINISD
    mkdir -p "$work/$card/earlier"
    case "$card" in
    three)
        head -c 200123 /dev/urandom >"$work/$card/earlier/KC111111.JPG"
        head -c 400321 /dev/urandom >"$work/$card/earlier/KC222222.JPG"
        head -c 600000 /dev/urandom >"$work/$card/earlier/KC333333.JPG"
        ;;
    fill | split | grow)
        # With "." and "..", 2 KiB clusters of 64 entries: 4028 photos leave the last two
        # entries for the temporary and the photo's new entry, 4029 the last one, 4030 none.
        count=$(case "$card" in fill) echo 4028 ;; split) echo 4029 ;; grow) echo 4030 ;; esac)
        python3 - "$work/$card/earlier" "$count" <<'PY'
import itertools, os, sys
folder, count = sys.argv[1], int(sys.argv[2])
names = ("KC" + "".join(d) + ".JPG" for d in itertools.product("1234", repeat=6))
for index, name in zip(range(count), names):
    with open(os.path.join(folder, name), "wb") as photo:
        photo.write(os.urandom(300 + index % 700))
PY
        ;;
    *) fail "no such card: $card" ;;
    esac
    (cd "$work/$card/earlier" && mcopy -i "$image" -- * ::DCIM/100KKC24/)
    (cd "$work/$card/earlier" && sha256sum -- *) | sort -k 2 >"$work/$card/earlier.sums"
}

# judge IMAGE DIR: what a cut left, in DIR/verdict: the fsck findings by kind and the photos.
judge() {
    local image=$1 dir=$2
    rm -rf "$dir"
    mkdir -p "$dir/files"
    fsck.fat -n "$image" >"$dir/fsck" 2>&1 || true
    awk '
        /^fsck\.fat [0-9]/ || /^Leaving filesystem unchanged/ || /: [0-9]+ files, / || /^$/ { next }
        /^\// { file = $0; next }
        /Dirty bit is set|Automatically removing dirty bit/ { kind["dirty"] = 1; next }
        /^Reclaimed [0-9]+ unused cluster/ { kind["lost-clusters"] = 1; next }
        /FATs differ|Using first FAT/ { kind["fats-differ"] = 1; next }
        /share clusters/ { kind["cross-linked"] = 1; next }
        file !~ /\.(TMP|JPG)$/ && /Contains a free cluster/ { kind["folder-chain-broken"] = 1; next }
        file ~ /\/PL[0-9]+\.TMP$/ { kind["leftover-inconsistent"] = 1; next }
        file ~ /\/KC[0-9]+\.JPG$/ { kind["photo-inconsistent"] = 1; next }
        { kind["other"] = 1; print "other: " file ": " $0 > "/dev/stderr" }
        END { for (k in kind) print k }' "$dir/fsck" 2>"$dir/fsck-other" | sort >"$dir/fsck-kinds"
    # mtools reads the card as a phone would; one that it refuses is counted, then read all the
    # same (its checks skipped) so that the photos are still judged.
    dir_of_photos=::DCIM/100KKC24
    if ! mcopy -n -s -i "$image" "$dir_of_photos" "$dir/files/" >"$dir/mtools" 2>&1; then
        echo refused >"$dir/mtools-refused"
        rm -rf "$dir/files" && mkdir -p "$dir/files"
        MTOOLS_SKIP_CHECK=1 mcopy -n -s -i "$image" "$dir_of_photos" "$dir/files/" \
            >>"$dir/mtools" 2>&1 || true
    fi
    mkdir -p "$dir/files/100KKC24"
    (cd "$dir/files/100KKC24" && find . -maxdepth 1 -type f -printf '%f\n' | sort) >"$dir/names"
}

# photo_verdict DIR CARD NEW_SUM: "harmed N partial N leftover N complete N" for what DIR holds.
photo_verdict() {
    local dir=$1 card=$2 new=$3
    (cd "$dir/files/100KKC24" && grep -E '^KC[0-9]{6}\.JPG$' "$dir/names" | xargs -r sha256sum --) |
        sort -k 2 >"$dir/sums"
    local harmed partial leftover complete
    harmed=$(join -1 2 -2 2 -a 1 -e missing -o 1.1,2.1 "$work/$card/earlier.sums" "$dir/sums" |
        awk '$1 != $2' | wc -l)
    join -1 2 -2 2 -v 2 "$work/$card/earlier.sums" "$dir/sums" | awk -v new="$new" '$2 != new' |
        while read -r name _; do echo "$name ($(stat -c %s "$dir/files/100KKC24/$name") bytes)"; done \
            >"$dir/partial"
    partial=$(wc -l <"$dir/partial")
    complete=$(join -1 2 -2 2 -v 2 "$work/$card/earlier.sums" "$dir/sums" |
        awk -v new="$new" '$2 == new' | wc -l)
    leftover=$(grep -cE '^PL[0-9]{6}\.TMP$' "$dir/names" || true)
    echo "harmed $harmed partial $partial leftover $leftover complete $complete"
}

total_states=0 total_partial=0 total_harmed=0 total_crossed=0 total_damaged=0 total_guests=0
for card in "${cards[@]}"; do
    started=$SECONDS
    mkdir -p "$work/$card"
    make_card "$card" "$work/$card/before.img"
    head -c 3145728 /dev/urandom >"$work/$card/photo.jpg"
    new_sum=$(sha256sum <"$work/$card/photo.jpg" | cut -d' ' -f1)
    cp "$work/$card/before.img" "$work/$card/card.img"
    run_guest "$work/$card/card.img" "$work/$card/photo.jpg" "$work/$card/recording" \
        --log-writes "$work/$card/writes.log"
    answer=$(sed -n 's/^answer: //p' "$work/$card/recording/console.log")
    [[ "$answer" == KC*という名前で保存しました。* ]] || fail "$card: the recorded transfer: $answer"
    accel=$(grep -o 'under [a-z]*' "$work/$card/recording/run.log" | head -n 1)
    "$states_tool" --seed "$seed" "$work/$card/writes.log" "$work/$card/before.img" summary \
        >"$work/$card/summary"
    "$states_tool" --seed "$seed" "$work/$card/writes.log" "$work/$card/before.img" list \
        >"$work/$card/states"
    # The recording itself must end as a clean card holding the photo.
    judge "$work/$card/card.img" "$work/$card/final"
    read -r _ harmed _ partial _ _ _ complete < <(photo_verdict "$work/$card/final" "$card" "$new_sum")
    [[ ! -s "$work/$card/final/fsck-kinds" && $harmed == 0 && $partial == 0 && $complete == 1 ]] ||
        fail "$card: the transfer itself did not leave a clean card: $(cat "$work/$card/final/fsck")"
    before_folder=$(sed -n 's/^folder clusters: \([0-9]*\) before.*/\1/p' "$work/$card/summary")
    after_folder=$(sed -n 's/^folder clusters: [0-9]* before, \([0-9]*\) after.*/\1/p' "$work/$card/summary")
    case "$card" in
    fill) ((after_folder == before_folder)) || fail "fill: the folder grew ($before_folder, $after_folder)" ;;
    split | grow) ((after_folder == before_folder + 1)) || fail "grow: the folder did not grow ($before_folder, $after_folder)" ;;
    esac

    declare -A by_model=() partial_by=() harmed_by=() crossed_by=() kinds=()
    : >"$work/$card/candidates"
    while read -r index model description; do
        "$states_tool" --seed "$seed" "$work/$card/writes.log" "$work/$card/before.img" make \
            "$index" "$work/$card/state.img"
        judge "$work/$card/state.img" "$work/$card/state"
        read -r _ harmed _ partial _ leftover _ complete < <(photo_verdict "$work/$card/state" "$card" "$new_sum")
        by_model[$model]=$((${by_model[$model]:-0} + 1))
        ((partial == 0)) || {
            partial_by[$model]=$((${partial_by[$model]:-0} + 1))
            echo "$card: partial or wrong photo after $model cut, $description: $(tr '\n' ' ' <"$work/$card/state/partial")"
        }
        ((harmed == 0)) || {
            harmed_by[$model]=$((${harmed_by[$model]:-0} + 1))
            echo "$card: $harmed earlier photos harmed after $model cut, $description"
        }
        findings=$(tr '\n' ' ' <"$work/$card/state/fsck-kinds")
        # A photo whose clusters its temporary's entry also holds: whichever is removed first
        # takes the other's bytes with it.
        if grep -qx cross-linked "$work/$card/state/fsck-kinds"; then
            crossed_by[$model]=$((${crossed_by[$model]:-0} + 1))
            echo "$card: the photo shares its clusters with its temporary after $model cut, $description"
        fi
        for kind in $findings; do kinds[$kind]=$((${kinds[$kind]:-0} + 1)); done
        [[ -s "$work/$card/state/fsck-other" ]] &&
            echo "$card: fsck after $model cut, $description: $(tr '\n' ' ' <"$work/$card/state/fsck-other")"
        [[ -f "$work/$card/state/mtools-refused" ]] && kinds[mtools-refused]=$((${kinds[mtools-refused]:-0} + 1))
        # One state of each look goes to the next transfer: same files, same findings.
        signature="$(sha256sum <"$work/$card/state/names" | cut -c1-16)-${findings// /,}-$leftover-$complete"
        echo "$index $signature $leftover" >>"$work/$card/candidates"
    done <"$work/$card/states"
    states=$(wc -l <"$work/$card/states")

    # The next transfer, on one state of each look, those with a leftover first.
    sort -k 2,2 -u "$work/$card/candidates" | sort -k 3,3nr -k 1,1n | head -n "$guests" |
        cut -d' ' -f1 >"$work/$card/sampled"
    damaged=0 sampled=0
    head -c 1048576 /dev/urandom >"$work/$card/next.jpg"
    next_sum=$(sha256sum <"$work/$card/next.jpg" | cut -d' ' -f1)
    # One guest for them all: the first as its card, the others as further disks.
    disks=() disk_args=()
    while read -r index; do
        "$states_tool" --seed "$seed" "$work/$card/writes.log" "$work/$card/before.img" make \
            "$index" "$work/$card/next-$index.img"
        judge "$work/$card/next-$index.img" "$work/$card/cut-$index"
        if ((${#disks[@]} == 0)); then
            first=$index
            disks+=(card)
        else
            disks+=("cut$index")
            disk_args+=(--disk "cut$index=$work/$card/next-$index.img")
        fi
    done <"$work/$card/sampled"
    {
        echo "for disk in ${disks[*]}; do"
        cat <<'GUEST'
    mount_card vfat "" "/dev/$disk" "/mnt/$disk"
    map_drive f "/mnt/$disk"
    answer=$(transfer /data/photo.jpg F) || echo "transfer failed: $answer"
    echo "answer $disk: $answer"
    dmesg -c | grep 'FAT-fs.*error' | sed "s/^/kernel $disk: /"
    unmount_card "/mnt/$disk"
done
GUEST
    } >"$work/$card/next.sh"
    run_guest "$work/$card/next-$first.img" "$work/$card/next.jpg" "$work/$card/next" \
        --script "$work/$card/next.sh" ${disk_args[@]+"${disk_args[@]}"}
    while read -r index; do
        sampled=$((sampled + 1))
        disk=cut$index
        ((index == first)) && disk=card
        description=$(sed -n "$((index + 1))p" "$work/$card/states" | cut -d' ' -f2-)
        judge "$work/$card/next-$index.img" "$work/$card/after"
        why=
        answer=$(sed -n "s/^answer $disk: //p" "$work/$card/next/console.log")
        [[ "$answer" == KC*という名前で保存しました。* ]] || why+="the next transfer: $answer; "
        kernel=$(grep "^kernel $disk: " "$work/$card/next/console.log" || true)
        [[ -z "$kernel" ]] || why+="$(echo "$kernel" | tr '\n' ' '); "
        # Only what the cut itself left may remain: the dirty flag, clusters no file holds,
        # the FATs' difference.
        new_kinds=$(comm -13 <(grep -v leftover-inconsistent "$work/$card/cut-$index/fsck-kinds") \
            "$work/$card/after/fsck-kinds" | tr '\n' ' ')
        [[ -z "$new_kinds" ]] || why+="fsck: $new_kinds($(grep -v '^fsck' "$work/$card/after/fsck" | tr '\n' ' ')); "
        grep -qE '^PL[0-9]{6}\.TMP$' "$work/$card/after/names" && why+="a temporary is left; "
        # What was whole before is whole after, and the new photo is whole too.
        for judged in "cut-$index" after; do
            (cd "$work/$card/$judged/files/100KKC24" &&
                grep -E '^KC[0-9]{6}\.JPG$' "$work/$card/$judged/names" | xargs -r sha256sum --) |
                sort >"$work/$card/$judged/sums"
        done
        lost=$(comm -23 "$work/$card/cut-$index/sums" "$work/$card/after/sums" | wc -l)
        ((lost == 0)) || why+="$lost photos changed; "
        grep -q "^$next_sum " "$work/$card/after/sums" || why+="the next photo is not whole; "
        if [[ -n "$why" ]]; then
            damaged=$((damaged + 1))
            echo "$card: the next transfer after the cut $description: $why"
        fi
        rm -rf "$work/$card/cut-$index" "$work/$card/next-$index.img"
    done <"$work/$card/sampled"

    partial_total=0 harmed_total=0 crossed_total=0
    for model in in-order torn reordered; do
        partial_total=$((partial_total + ${partial_by[$model]:-0}))
        harmed_total=$((harmed_total + ${harmed_by[$model]:-0}))
        crossed_total=$((crossed_total + ${crossed_by[$model]:-0}))
    done
    sed 's/^/   /' "$work/$card/summary"
    echo "== $card: $(sed -n 's/^writes: \([0-9]*\), of them FAT\/folder \([0-9]*\).*flushes \([0-9]*\).*/\1 writes (\2 FAT or folder), \3 flushes/p' "$work/$card/summary"), folder clusters $before_folder -> $after_folder, guest ${accel#under }"
    for model in in-order torn reordered; do
        echo "   $model: ${by_model[$model]:-0} states, partial or wrong photos ${partial_by[$model]:-0}, earlier photos harmed ${harmed_by[$model]:-0}, photo sharing its temporary's clusters ${crossed_by[$model]:-0}"
    done
    findings=
    for kind in "${!kinds[@]}"; do findings+="$kind ${kinds[$kind]}, "; done
    echo "   fsck.fat -n findings (states): ${findings:-none}"
    echo "   next transfer on $sampled sampled states: cards damaged $damaged"
    echo "   $states states checked in $((SECONDS - started)) s"
    total_states=$((total_states + states))
    total_partial=$((total_partial + partial_total))
    total_harmed=$((total_harmed + harmed_total))
    total_crossed=$((total_crossed + crossed_total))
    total_damaged=$((total_damaged + damaged))
    total_guests=$((total_guests + sampled))
    unset by_model partial_by harmed_by crossed_by kinds
done

echo "power cuts: $total_states states checked; partial or wrong photos $total_partial," \
    "earlier photos harmed $total_harmed, photos sharing their temporary's clusters" \
    "$total_crossed, cards damaged by the next transfer $total_damaged (of $total_guests)"
((total_partial == 0 && total_harmed == 0 && total_crossed == 0 && total_damaged == 0)) ||
    fail "a power cut can lose a photo"
