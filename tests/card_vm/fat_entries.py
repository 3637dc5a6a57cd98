#!/usr/bin/env python3
"""Lists a folder of a FAT12/16/32 image as its directory entries are on the card.

fat_entries.py IMAGE PATH/OF/FOLDER
One line per file or folder: the 8.3 name as stored ("KC123413 JPG"), "lfn" when long-name
entries come before it (else "-"), its write date and time, its first cluster and its size.
Folders are found by their 8.3 names, in any case.
"""
import struct
import sys


class Fat:
    def __init__(self, path):
        self.image = open(path, "rb")
        boot = self.read(0, 512)
        (self.sector, self.per_cluster, reserved, fats, root_entries, small_total, _media,
         fat16_size) = struct.unpack_from("<HBHBHHBH", boot, 11)
        fat32_size, = struct.unpack_from("<I", boot, 36)
        self.root_cluster, = struct.unpack_from("<I", boot, 44)
        fat_size = fat16_size or fat32_size
        self.fat_start = reserved * self.sector
        self.root_start = (reserved + fats * fat_size) * self.sector
        self.root_size = root_entries * 32
        self.data_start = self.root_start + self.root_size
        total = small_total or struct.unpack_from("<I", boot, 32)[0]
        clusters = (total - (self.data_start // self.sector)) // self.per_cluster
        self.bits = 12 if clusters < 4085 else 16 if clusters < 65525 else 32

    def read(self, offset, size):
        self.image.seek(offset)
        return self.image.read(size)

    def next_cluster(self, cluster):
        if self.bits == 32:
            return struct.unpack("<I", self.read(self.fat_start + cluster * 4, 4))[0] & 0x0FFFFFFF
        if self.bits == 16:
            return struct.unpack("<H", self.read(self.fat_start + cluster * 2, 2))[0]
        pair = struct.unpack("<H", self.read(self.fat_start + cluster * 3 // 2, 2))[0]
        return pair >> 4 if cluster & 1 else pair & 0xFFF

    def end(self, cluster):
        return cluster >= {12: 0xFF8, 16: 0xFFF8, 32: 0x0FFFFFF8}[self.bits] or cluster < 2

    def folder_bytes(self, cluster):
        if cluster == 0 and self.bits != 32:
            return self.read(self.root_start, self.root_size)
        if cluster == 0:
            cluster = self.root_cluster
        size = self.sector * self.per_cluster
        data = b""
        while not self.end(cluster):
            data += self.read(self.data_start + (cluster - 2) * size, size)
            cluster = self.next_cluster(cluster)
        return data

    def entries(self, cluster):
        data = self.folder_bytes(cluster)
        long_name = False
        for at in range(0, len(data), 32):
            entry = data[at:at + 32]
            if entry[0] == 0:
                break
            if entry[0] == 0xE5:
                long_name = False
                continue
            attributes = entry[11]
            if attributes == 0x0F:
                long_name = True
                continue
            if attributes & 0x08:
                long_name = False
                continue
            high, = struct.unpack_from("<H", entry, 20)
            time, date, low, size = struct.unpack_from("<HHHI", entry, 22)
            yield {
                "name": entry[0:8].decode("latin-1") + " " + entry[8:11].decode("latin-1"),
                "lfn": long_name,
                "folder": bool(attributes & 0x10),
                "written": "%04d-%02d-%02d %02d:%02d:%02d" % (
                    1980 + (date >> 9), (date >> 5) & 15, date & 31,
                    time >> 11, (time >> 5) & 63, (time & 31) * 2),
                "cluster": high << 16 | low,
                "size": size,
            }
            long_name = False


def main():
    fat = Fat(sys.argv[1])
    cluster = 0
    for part in [p for p in sys.argv[2].split("/") if p]:
        found = [e for e in fat.entries(cluster)
                 if e["folder"] and e["name"].replace(" ", "").upper() == part.upper()]
        if not found:
            sys.exit("no folder %s" % part)
        cluster = found[0]["cluster"]
    for e in fat.entries(cluster):
        if e["name"].startswith(". ") or e["name"].startswith(".. "):
            continue
        print("%s %s %s %d %d" % (e["name"], "lfn" if e["lfn"] else "-", e["written"],
                                  e["cluster"], e["size"]))


if __name__ == "__main__":
    main()
