#pragma once

#include <cstddef>
#include <vector>

// Room for one chunk of a copy, aligned to whole sectors: what bypasses the system's cache
// reads and writes whole sectors from sector-aligned memory, and 4096 bytes is a whole number
// of sectors on every card.
class ChunkBuffer {
public:
    static constexpr std::size_t size = 1 << 20;
    static constexpr std::size_t sectorSize = 4096;

    char* data() { return sectors_.front().bytes; }

private:
    struct alignas(sectorSize) Sector {
        char bytes[sectorSize];
    };
    std::vector<Sector> sectors_ = std::vector<Sector>(size / sectorSize);
};
