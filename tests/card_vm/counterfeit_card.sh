#!/usr/bin/env bash
# An nbdkit sh plugin: a counterfeit card. It stores what is written in COUNTERFEIT_IMAGE, but
# returns other bytes for the COUNTERFEIT_SIZE bytes from COUNTERFEIT_OFFSET, as a card that
# claims more than it holds returns for blocks it never kept.
set -euo pipefail
export LC_ALL=C
image=$COUNTERFEIT_IMAGE
bad=$COUNTERFEIT_OFFSET
bad_end=$((COUNTERFEIT_OFFSET + COUNTERFEIT_SIZE))

piece() { dd if="$image" iflag=skip_bytes,count_bytes skip="$1" count="$2" bs=64K status=none; }

case "$1" in
get_size) stat -c %s "$image" ;;
can_write | can_flush) exit 0 ;;
thread_model) echo serialize_all_requests ;;
pread)
    count=$3 offset=$4 end=$(($3 + $4))
    if ((end <= bad || offset >= bad_end)); then
        piece "$offset" "$count"
    else
        low=$((offset > bad ? offset : bad)) high=$((end < bad_end ? end : bad_end))
        piece "$offset" $((low - offset))
        # Every byte one less: never the byte written.
        piece "$low" $((high - low)) | tr '\000-\377' '\377\000-\376'
        piece "$high" $((end - high))
    fi
    ;;
pwrite) dd of="$image" oflag=seek_bytes seek="$4" conv=notrunc bs=64K iflag=fullblock status=none ;;
flush) sync "$image" ;;
*) exit 2 ;;
esac
