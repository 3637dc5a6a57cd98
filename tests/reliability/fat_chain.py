#!/usr/bin/env python3
"""Breaks or reads a FAT16 volume's cluster chains, for the card tests.

fat_chain.py break DEVICE MARKER: the file whose first cluster begins with MARKER gets a chain
that runs into a free cluster after its first, in both FATs, as a power cut may leave it.
fat_chain.py heads DEVICE: FAT[0] of each FAT, in hex (fusefat keeps its own mark in FAT[1]).
"""
import os
import struct
import sys


def layout(volume):
    boot = os.pread(volume, 512, 0)
    sector, per_cluster, reserved, fats, roots, _, _, fat_sectors = struct.unpack_from(
        "<HBHBHHBH", boot, 11)
    fat_start = reserved * sector
    data_start = fat_start + fats * fat_sectors * sector + roots * 32
    return sector * per_cluster, fat_start, fats, fat_sectors * sector, data_start


def main():
    command, device = sys.argv[1], sys.argv[2]
    volume = os.open(device, os.O_RDWR)
    cluster, fat_start, fats, fat_size, data_start = layout(volume)
    if command == "heads":
        print(" ".join(os.pread(volume, 2, fat_start + i * fat_size).hex() for i in range(fats)))
        return
    marker = sys.argv[3].encode()
    end = os.lseek(volume, 0, os.SEEK_END)
    first = next(n for n in range(2, (end - data_start) // cluster + 2)
                 if os.pread(volume, len(marker), data_start + (n - 2) * cluster) == marker)
    second, = struct.unpack("<H", os.pread(volume, 2, fat_start + first * 2))
    for i in range(fats):
        os.pwrite(volume, b"\0\0", fat_start + i * fat_size + second * 2)
    os.fsync(volume)
    print(f"cluster {second}, the second of the chain from {first}, marked free")


main()
