#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A mounted file system, as the desktop lists it.
struct Volume {
    std::filesystem::path mountPoint;
    std::string label;
    bool readOnly = false;
};

// Names compared as FAT compares them, ignoring the case of ASCII letters.
bool sameIgnoringCase(const std::string& a, const std::string& b);

// The phone's cards among them: those whose root holds the camera folder DCIM\100KKC24, in
// letters of either case, as FAT ignores case.
std::vector<Volume> phoneCards(const std::vector<Volume>& mounted);
