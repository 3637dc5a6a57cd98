#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A folder as vfat lays it out: each entry where its record of 32-byte slots starts, and where
// the folder's slots end. vfat tells both as the offsets of its directory reads.
struct FolderPlace {
    std::string name;
    std::uint64_t start = 0;
};

struct FolderLayout {
    std::vector<FolderPlace> places;
    std::uint64_t end = 0;
};

// vfat puts a new entry whose name is a plain upper-case 8.3 name into the folder's first free
// slot, or at its end, which grows it. A rename adds the new entry before it frees the old one,
// and writes the two sectors apart: a cut between them leaves the photo and its temporary
// holding the same clusters. This says how many empty entries must first take the free slots
// so that the temporary's entry and the photo's that its rename adds fall into one sector.
std::size_t fillersBeforeTemporary(const FolderLayout& layout);
