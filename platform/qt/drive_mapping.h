#pragma once

#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "platform/qt/message_box.h"

#include <functional>
#include <string>

// Offers to make an unmapped drive letter mean a phone's card that is mounted.
class DriveMapping {
public:
    virtual ~DriveMapping() = default;
    // True when the user had the letter mapped, so that the transfer can go on.
    virtual bool offer(const std::string& driveText) = 0;
};

class CardMapping : public DriveMapping {
public:
    using VolumeList = std::function<std::vector<Volume>()>;

    CardMapping(DriveTable table, MessageBox& messages, VolumeList volumes);
    bool offer(const std::string& driveText) override;

private:
    DriveTable table_;
    MessageBox& messages_;
    VolumeList volumes_;
};

// What the desktop has mounted.
std::vector<Volume> mountedVolumes();
