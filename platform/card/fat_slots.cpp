#include "platform/card/fat_slots.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint64_t slotSize = 32;
constexpr std::uint64_t sectorSize = 512;
constexpr std::size_t mostFillers = 16;

// A name that vfat stores in one slot, without a long name before it.
bool takesOneSlot(const std::string& name) {
    if (name == "." || name == "..")
        return true;
    const auto dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    const auto plain = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](unsigned char c) {
            return std::isupper(c) || std::isdigit(c) || c == '_' || c == '-';
        });
    };
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
           (dot == std::string::npos || !extension.empty()) && plain(base) && plain(extension);
}

} // namespace

std::size_t fillersBeforeTemporary(const FolderLayout& layout) {
    // The free slots in order; a record of unknown length is taken to fill its whole gap.
    std::vector<std::uint64_t> free;
    const auto& places = layout.places;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::uint64_t next = i + 1 < places.size() ? places[i + 1].start : layout.end;
        if (next < places[i].start || !takesOneSlot(places[i].name))
            continue;
        for (std::uint64_t slot = places[i].start + slotSize; slot + slotSize <= next;
             slot += slotSize)
            free.push_back(slot);
    }
    // Past the end the folder grows, slot after slot.
    for (std::uint64_t slot = std::max(layout.end, free.empty() ? 0 : free.back() + slotSize);
         free.size() < mostFillers + 2; slot += slotSize)
        free.push_back(slot);
    for (std::size_t fillers = 0; fillers <= mostFillers; ++fillers)
        if (free[fillers] / sectorSize == free[fillers + 1] / sectorSize)
            return fillers;
    return 0;
}
