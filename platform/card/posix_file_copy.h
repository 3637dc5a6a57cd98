#pragma once

#include "platform/card/drive_path.h"
#include "platform/card/posix_io.h"
#include "platform/interfaces/file_copy.h"

// The card copy on a system without drive letters: each letter is a link in a table.
class PosixFileCopy : public FileCopy {
public:
    PosixFileCopy(DriveTable drives, PosixIo& io);

    using FileCopy::copy;
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress& progress) override;
    std::vector<std::string> namesBeside(const std::string& destination) override;
    CopyOutcome copyBesideListed(const std::string& source, const std::string& destination,
                                 const std::vector<std::string>& listed,
                                 CopyProgress& progress) override;

private:
    DriveTable drives_;
    PosixIo& io_;
};
