#pragma once

#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "platform/interfaces/drive_mapping.h"
#include "platform/interfaces/message_box.h"

#include <functional>
#include <string>

// Maps a letter onto a phone's card that the desktop has mounted, once the user agrees.
class CardMapping : public DriveMapping {
public:
    using VolumeList = std::function<std::vector<Volume>()>;

    CardMapping(DriveTable table, MessageBoxes& messages, VolumeList volumes);
    bool offer(const std::string& driveText) override;

private:
    DriveTable table_;
    MessageBoxes& messages_;
    VolumeList volumes_;
};

// What the desktop has mounted.
std::vector<Volume> mountedVolumes();
