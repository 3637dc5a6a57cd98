#!/usr/bin/env python3
"""Fills a FAT image's camera folder with photos under every camera name but one.

fill_folder.py IMAGE FOLDER FREE_NAME
Writes the entries straight into the image, as a phone that took 4095 photos would have left
them: one cluster each, holding a few bytes. (Made through the kernel's vfat in a guest, the
4095 creates take many minutes under emulation, each scanning the whole folder.) The image must
be fresh from mkfs.fat and mmd: the folder holds only "." and "..".
"""
import itertools
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fat_entries import Fat  # noqa: E402


def main():
    image, folder, free = sys.argv[1], sys.argv[2], sys.argv[3].upper()
    fat = Fat(image)
    assert fat.bits in (16, 32)
    cluster = 0
    for part in [p for p in folder.split("/") if p]:
        cluster = next(e for e in fat.entries(cluster)
                       if e["folder"] and e["name"].replace(" ", "").upper() == part.upper())["cluster"]
    names = ["KC" + "".join(d) + ".JPG" for d in itertools.product("1234", repeat=6)]
    names.remove(free)
    cluster_bytes = fat.sector * fat.per_cluster
    entry_bytes = (2 + len(names)) * 32
    folder_clusters = -(-entry_bytes // cluster_bytes)
    with open(image, "r+b") as out:
        fats, = struct.unpack_from("<B", fat.read(0, 512), 16)
        fat_bytes = (fat.root_start - fat.fat_start) // fats
        table = bytearray(fat.read(fat.fat_start, fat_bytes))
        width = fat.bits // 8
        end_mark = 0x0FFFFFFF if fat.bits == 32 else 0xFFFF

        def get(c):
            return int.from_bytes(table[c * width:(c + 1) * width], "little") & 0x0FFFFFFF

        def put(c, value):
            table[c * width:(c + 1) * width] = value.to_bytes(width, "little")

        total = fat_bytes // width
        free_clusters = (c for c in range(2, total) if get(c) == 0)
        # The folder's chain grows to hold every entry.
        chain = [cluster]
        while len(chain) < folder_clusters:
            chain.append(next(free_clusters))
        for a, b in zip(chain, chain[1:]):
            put(a, b)
        put(chain[-1], end_mark)
        entries = bytearray(fat.folder_bytes(cluster)[:64])
        date = (2026 - 1980) << 9 | 12 << 5 | 18
        time = 10 << 11 | 20 << 5
        for name in names:
            c = next(free_clusters)
            put(c, end_mark)
            base, ext = name.split(".")
            entries += struct.pack("<8s3sBBBHHHHHHHI", base.encode(), ext.encode(), 0x20, 0, 0,
                                   time, date, date, c >> 16, time, date, c & 0xFFFF, 6)
            out.seek(fat.data_start + (c - 2) * cluster_bytes)
            out.write(b"photo\n")
        entries += bytes(folder_clusters * cluster_bytes - len(entries))
        for i, c in enumerate(chain):
            out.seek(fat.data_start + (c - 2) * cluster_bytes)
            out.write(entries[i * cluster_bytes:(i + 1) * cluster_bytes])
        for n in range(fats):
            out.seek(fat.fat_start + n * fat_bytes)
            out.write(table)
        if fat.bits == 32:
            info_sector, = struct.unpack_from("<H", fat.read(0, 512), 48)
            at = info_sector * fat.sector + 488
            count, = struct.unpack("<I", fat.read(at, 4))
            out.seek(at)
            out.write(struct.pack("<I", count - len(names) - (folder_clusters - 1)))


if __name__ == "__main__":
    main()
