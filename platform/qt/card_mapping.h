#pragma once

#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "platform/interfaces/drive_mapping.h"
#include "platform/interfaces/message_box.h"

#include <functional>
#include <optional>
#include <string>

// Maps a letter onto a phone's card that the desktop has mounted, once the user agrees; where
// none is found, onto the folder the user chooses.
class CardMapping : public DriveMapping {
public:
    using VolumeList = std::function<std::vector<Volume>()>;
    using FolderChooser = std::function<std::optional<std::filesystem::path>()>;

    CardMapping(DriveTable table, MessageBoxes& messages, VolumeList volumes,
                FolderChooser chooseFolder, std::string user);
    bool offer(const std::string& driveText) override;

private:
    bool offerFolder(char letter);
    bool map(char letter, const std::filesystem::path& card);

    DriveTable table_;
    MessageBoxes& messages_;
    VolumeList volumes_;
    FolderChooser chooseFolder_;
    std::string user_;
};

// What the desktop has mounted.
std::vector<Volume> mountedVolumes();

// The folder dialog, in Japanese, opened where the desktop mounts the user's media.
std::optional<std::filesystem::path> chooseCardFolder();

// The name of the user the program runs as.
std::string currentUser();
