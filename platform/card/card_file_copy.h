#pragma once

#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "platform/card/posix_io.h"
#include "platform/interfaces/file_copy.h"

#include <filesystem>
#include <functional>

// Where a destination such as "F:\DCIM\100KKC24\KC123413.JPG" lies: the folder its letter
// names, the folders below it, and the photo's name.
struct CardDestination {
    char letter = 0;
    std::filesystem::path root;
    // Where the letter's link points: the card's mount point.
    std::filesystem::path mountPoint;
    std::vector<std::string> folders;
    std::string photo;
};

// Copies onto a card the way a camera would want it: the bytes go to a temporary that the phone
// does not list, and only a complete, flushed file is renamed to its photo name, never over an
// existing one.
class CardFileCopy : public FileCopy {
public:
    using VolumeList = std::function<std::vector<Volume>()>;

    // The mounted volumes, where known, let a message name the card to map a letter to.
    CardFileCopy(DriveTable drives, PosixIo& io, VolumeList volumes = {});

    using FileCopy::copy;
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress& progress) override;
    std::vector<std::string> namesBeside(const std::string& destination) override;

private:
    std::filesystem::path resolveSource(const std::string& source) const;
    CardDestination resolveDestination(const std::string& destination) const;
    std::filesystem::path resolve(const DrivePath& path) const;

    DriveTable drives_;
    PosixIo& io_;
    VolumeList volumes_;
};
