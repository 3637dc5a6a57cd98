#pragma once

#include "platform/card/win32_io.h"
#include "platform/interfaces/file_copy.h"

// The card copy on Windows: the drive-letter path goes to the system as it is typed; the bytes go
// to a temporary the phone does not list, and only a complete, flushed file is moved to its
// photo name, never over an existing one.
class WindowsFileCopy : public FileCopy {
public:
    explicit WindowsFileCopy(Win32Io& io);

    using FileCopy::copy;
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress& progress) override;
    std::vector<std::string> namesBeside(const std::string& destination) override;

private:
    Win32Io& io_;
};
