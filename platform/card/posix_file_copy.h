#pragma once

#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "platform/card/posix_io.h"
#include "platform/interfaces/file_copy.h"

#include <functional>

// The card copy on a system without drive letters: each letter is a link in a table.
class PosixFileCopy : public FileCopy {
public:
    using VolumeList = std::function<std::vector<Volume>()>;

    // The mounted volumes, where known, let a message name the card to map a letter to.
    PosixFileCopy(DriveTable drives, PosixIo& io, VolumeList volumes = {});

    using FileCopy::copy;
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress& progress) override;
    std::vector<std::string> namesBeside(const std::string& destination) override;

private:
    DriveTable drives_;
    PosixIo& io_;
    VolumeList volumes_;
};
