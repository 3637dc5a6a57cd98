#pragma once

#include "drive_path.h"
#include "file_copy.h"
#include "posix_io.h"

#include <filesystem>

// Copies onto a card the way a camera would want it: the bytes go to a temporary that the phone
// does not list, and only a complete, flushed file is renamed to its photo name, never over an
// existing one.
class CardFileCopy : public FileCopy {
public:
    CardFileCopy(DriveTable drives, PosixIo& io);

    CopyOutcome copy(const std::string& source, const std::string& destination) override;
    std::vector<std::string> namesBeside(const std::string& destination) override;

private:
    std::filesystem::path resolveSource(const std::string& source) const;
    std::filesystem::path resolveDestination(const std::string& destination) const;

    DriveTable drives_;
    PosixIo& io_;
};
