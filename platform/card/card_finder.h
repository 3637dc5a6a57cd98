#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A mounted file system, as the desktop lists it.
struct Volume {
    std::filesystem::path mountPoint;
    std::string label;
    bool readOnly = false;
    std::uint64_t bytes = 0;
    // The system counts its device among the removable ones.
    bool removable = false;
};

// Names compared as FAT compares them, ignoring the case of ASCII letters.
bool sameIgnoringCase(const std::string& a, const std::string& b);

// Whether the folder's root holds the camera folder DCIM\100KKC24, in letters of either case.
bool isPhoneCard(const std::filesystem::path& root);

// The phone's cards among them: those whose root holds the camera folder DCIM\100KKC24, in
// letters of either case, as FAT ignores case.
std::vector<Volume> phoneCards(const std::vector<Volume>& mounted);

// The cards worth offering to a user, in the order offered: removable media and the desktop's
// own mounts for the user (/media/USER, /run/media/USER) first, then the rest; never a mount
// of the system's or of another user's desktop.
std::vector<Volume> cardsToOffer(const std::vector<Volume>& cards, const std::string& user);

// The card a folder names: its root, its DCIM or its camera folder, or a link to one of them
// (relative, or to another link), as the folder question takes a chosen folder and the drive
// table a letter's link.
std::filesystem::path cardOfChosenFolder(const std::filesystem::path& chosen);

// "1.9 GB", "512 MB".
std::string sizeText(std::uint64_t bytes);
// 「MINISD（1.9 GB、/media/me/MINISD）」.
std::string describeCard(const Volume& card);
