#pragma once

#include "platform/card/card_finder.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <vector>

// What the system has mounted, from its mount table alone: no mounted file system is asked
// anything, so one whose driver does not answer cannot hold the caller. Sizes are not known
// yet; a look at each tells them.
std::vector<Volume> listedMounts();
// The same from a table in the form of /proc/self/mountinfo.
std::vector<Volume> listedMounts(std::istream& mountinfo);

// What one look at a mounted file system saw. The look itself may never come back.
struct MountLook {
    bool exists = false;
    bool phoneCard = false;
    // Known only for a file system's own root: of any other folder they would be its disk's.
    std::uint64_t bytes = 0;
    bool readOnly = false;
    // Tells whether two paths are the one folder.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

MountLook lookAtMount(const std::filesystem::path& folder);
bool sameFolder(const MountLook& a, const MountLook& b);
