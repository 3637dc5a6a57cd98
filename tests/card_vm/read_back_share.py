#!/usr/bin/env python3
"""How much of each photo the card itself served after it was written.

read_back_share.py NBDKIT_LOG IMAGE FOLDER NAME...
From the log of nbdkit's log filter and the photo's clusters on the image: for each photo, the
share of its sectors that the card was asked to read after the write of that sector had
completed. Prints "NAME PERCENT" per photo.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fat_entries import Fat  # noqa: E402

SECTOR = 512
request = re.compile(r" (Read|Write) id=(\d+) offset=0x([0-9a-f]+) count=0x([0-9a-f]+)")
done = re.compile(r" \.\.\.(Read|Write) id=(\d+) return=0")


def photo_sectors(fat, folder, name):
    cluster = 0
    for part in [p for p in folder.split("/") if p]:
        cluster = next(e for e in fat.entries(cluster)
                       if e["folder"] and e["name"].replace(" ", "").upper() == part.upper())["cluster"]
    entry = next(e for e in fat.entries(cluster)
                 if e["name"].replace(" ", "") == name.upper().replace(".", ""))
    cluster_bytes = fat.sector * fat.per_cluster
    sectors = []
    left = (entry["size"] + SECTOR - 1) // SECTOR
    cluster = entry["cluster"]
    while left > 0 and not fat.end(cluster):
        start = (fat.data_start + (cluster - 2) * cluster_bytes) // SECTOR
        take = min(left, cluster_bytes // SECTOR)
        sectors.extend(range(start, start + take))
        left -= take
        cluster = fat.next_cluster(cluster)
    return sectors


def main():
    log, image, folder, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    fat = Fat(image)
    wanted = {name: photo_sectors(fat, folder, name) for name in names}
    every = set(s for sectors in wanted.values() for s in sectors)
    written_at = {}  # sector: the log line at which its last write completed
    read_after = set()
    pending = {}
    for number, line in enumerate(open(log, errors="replace")):
        m = request.search(line)
        if m:
            first = int(m.group(3), 16) // SECTOR
            count = (int(m.group(4), 16) + SECTOR - 1) // SECTOR
            pending[(m.group(1), m.group(2))] = (first, count, number)
            continue
        m = done.search(line)
        if not m or (m.group(1), m.group(2)) not in pending:
            continue
        first, count, started = pending.pop((m.group(1), m.group(2)))
        for sector in range(first, first + count):
            if sector not in every:
                continue
            if m.group(1) == "Write":
                written_at[sector] = number
                read_after.discard(sector)
            elif sector in written_at and started > written_at[sector]:
                read_after.add(sector)
    for name, sectors in wanted.items():
        share = 100.0 * sum(s in read_after for s in sectors) / max(len(sectors), 1)
        print("%s %.1f" % (name, share))


if __name__ == "__main__":
    main()
