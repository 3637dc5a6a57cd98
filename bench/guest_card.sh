# Run in the guest by bench/run (tests/card_vm/run_guest.sh): the program on the kernel's vfat,
# the card at 20 MB/s, against dd and cp there. Prints one line per figure; times in ms from the
# guest's clock (10 ms steps). RUNS is given in /data/runs.
runs=$(cat /data/runs)
camera=/card/DCIM/100KKC24
ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

mount_card vfat
map_drive f
for mib in 4 64; do
    dd if=/dev/urandom of=/tmp/source.jpg bs=1M count=$mib status=none
    : >/tmp/ours
    : >/tmp/dd
    for _ in $(seq "$runs"); do
        start=$(ms)
        transfer /tmp/source.jpg F >/dev/null || fail "the transfer failed"
        echo $(($(ms) - start)) >>/tmp/ours
        rm -f "$camera"/*
        sync
        start=$(ms)
        dd if=/tmp/source.jpg of="$camera/KC111111.JPG" bs=1M oflag=direct conv=fsync status=none
        dd if="$camera/KC111111.JPG" bs=1M iflag=direct status=none | cmp -s - /tmp/source.jpg ||
            fail "dd read back other bytes"
        echo $(($(ms) - start)) >>/tmp/dd
        rm -f "$camera"/*
        sync
    done
    a=$(median </tmp/ours) b=$(median </tmp/dd)
    echo "guest vfat card $mib MiB: program $a ms, dd writing direct and flushed then reading back direct $b ms: ratio $(ratio "$a" "$b") (goal <= 1.05)"
done
unmount_card

# The crowded card's folder holds every name but KC342131.JPG; the empty card's none.
mount_card vfat "" /dev/crowded /crowded
mount_card vfat "" /dev/empty /empty
head -c 1048576 /dev/urandom >/tmp/source.jpg
for card in crowded empty; do : >/tmp/ours-$card; : >/tmp/cp-$card; done
: >/tmp/hand
for _ in $(seq "$runs"); do
    for card in crowded empty; do
        map_drive g /$card
        start=$(ms)
        transfer /tmp/source.jpg G >/dev/null || fail "the transfer into the $card folder failed"
        echo $(($(ms) - start)) >>/tmp/ours-$card
        rm -f /$card/DCIM/100KKC24/KC342131.JPG
        [ $card = empty ] && rm -f /$card/DCIM/100KKC24/*
        sync
        start=$(ms)
        cp /tmp/source.jpg /$card/DCIM/100KKC24/KC342131.JPG && sync /$card/DCIM/100KKC24/KC342131.JPG
        echo $(($(ms) - start)) >>/tmp/cp-$card
        rm -f /$card/DCIM/100KKC24/KC342131.JPG
        sync
    done
    # A careful copy by hand into the crowded folder: under a temporary name, that file flushed,
    # then renamed; what the program cannot skip, without its read-back.
    folder=/crowded/DCIM/100KKC24
    start=$(ms)
    cp /tmp/source.jpg $folder/PL342131.TMP && sync $folder/PL342131.TMP &&
        mv $folder/PL342131.TMP $folder/KC342131.JPG
    echo $(($(ms) - start)) >>/tmp/hand
    rm -f $folder/KC342131.JPG
    sync
done
a=$(median </tmp/ours-crowded) b=$(median </tmp/ours-empty)
c=$(median </tmp/cp-crowded) d=$(median </tmp/cp-empty)
echo "guest vfat camera folder of 4095 photos: a 1 MiB photo in $a ms, into an empty one $b ms: ratio $(ratio "$a" "$b"); cp && sync $c ms and $d ms: ratio $(ratio "$c" "$d")"
e=$(median </tmp/hand)
echo "guest vfat camera folder of 4095 photos: against a careful copy by hand (cp to a temporary, sync, mv) $e ms: ratio $(ratio "$a" "$e") (goal <= 1.1)"
unmount_card /crowded
unmount_card /empty
