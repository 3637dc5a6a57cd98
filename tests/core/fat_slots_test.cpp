#include "platform/card/fat_slots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// ".", ".." and photos in one slot each from the folder's start, with the slots given left
// free (their entries removed) and a folder of the given size.
FolderLayout folder(int records, std::uint64_t end, std::vector<int> removed = {},
                    std::vector<std::pair<int, std::string>> named = {}) {
    FolderLayout layout{{}, end};
    for (int slot = 0; slot < records; ++slot) {
        if (std::find(removed.begin(), removed.end(), slot) != removed.end())
            continue;
        std::string name = slot == 0   ? "."
                           : slot == 1 ? ".."
                                       : "KC1111" + std::to_string(slot % 10) + "1.JPG";
        for (const auto& [at, longName] : named)
            if (at == slot)
                name = longName;
        layout.places.push_back({name, static_cast<std::uint64_t>(slot) * 32});
    }
    return layout;
}

} // namespace

// The temporary takes the first free slot and the photo's entry the next: when those lie in two
// sectors of 16 slots, fillers take the slots before them.
TEST(FatSlots, FillersPutTheTemporaryAndThePhotoInOneSector) {
    const struct {
        const char* folder;
        FolderLayout layout;
        std::size_t fillers;
    } cases[] = {
        {"two free slots at the end of a sector", folder(14, 2048), 0},
        {"the last slot of a sector free", folder(15, 2048), 1},
        {"the last slot of the cluster free: the photo would grow the folder", folder(63, 2048), 1},
        {"a full folder: both in its new cluster", folder(64, 2048), 0},
        {"a removed entry alone in its sector, the next free slot in another",
         folder(21, 2048, {5}), 1},
        {"two removed entries side by side", folder(21, 2048, {5, 6}), 0},
        {"removed entries in three sectors", folder(40, 2048, {3, 20, 47}), 2},
        {"a long name's slots are not free", folder(15, 2048, {12, 13}, {{11, "IMG_0001.jpeg"}}),
         1},
        {"an empty folder", folder(2, 2048), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillersBeforeTemporary(c.layout), c.fillers) << c.folder;
}
