#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "F:\DCIM\100KKC24\KC123413.JPG" taken apart: the drive letter and the folder components.
struct DrivePath {
    char letter = 0;
    std::vector<std::string> components;
};

// A path that starts with a letter and a colon is meant for a drive, whatever follows.
bool startsWithDriveLetter(std::string_view text);

// The letter a path that is no drive path was meant for, when its drive was typed with a colon
// of its own ("F::") or in full width, as a Japanese input method types it ("Ｆ:").
std::optional<char> meantDriveLetter(std::string_view destination);

// Accepts only an ASCII letter, ":", "\" and components a FAT card can hold.
std::optional<DrivePath> parseDrivePath(std::string_view text);

bool isValidCardComponent(std::string_view component);

// Where drive letters are mounted on a system without them: one symbolic link per letter,
// named by the lower-case letter, pointing at the card's mount point. A link made by hand may
// point at the card's DCIM or camera folder instead, or at another link: it names that card.
class DriveTable {
public:
    explicit DriveTable(std::filesystem::path folder);

    // $XDG_CONFIG_HOME/pelmarok/drives, or ~/.config/pelmarok/drives.
    static std::filesystem::path defaultFolder();
    // $HOME, or the account's home from the password database.
    static std::filesystem::path homeFolder();

    const std::filesystem::path& folder() const { return folder_; }

    // The path below the letter's card (parsing keeps components from climbing out of it), or
    // nothing when the letter is unmapped or its card is not there.
    std::optional<std::filesystem::path> resolve(const DrivePath& path) const;

    bool isMapped(char letter) const;
    // The card the letter's link names, also when nothing is there now.
    std::optional<std::filesystem::path> target(char letter) const;
    // Makes the letter mean this folder. The link is made under a temporary name and renamed
    // into place, so that it is never half made. Throws std::filesystem::filesystem_error.
    void map(char letter, const std::filesystem::path& mountPoint) const;
    // Makes the letter mean this folder until the program ends, where its link cannot be made:
    // the user's answer holds all the same, only it is not remembered. A link made later wins.
    void mapForThisRun(char letter, const std::filesystem::path& mountPoint) const;

private:
    // The cards the letter's entries name, in the order they count.
    std::vector<std::filesystem::path> cardsNamed(char letter) const;

    std::filesystem::path folder_;
};
