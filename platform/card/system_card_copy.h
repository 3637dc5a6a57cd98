#pragma once

// The card copy of the system being built, with the system's own calls under it.
#ifdef _WIN32
#include "platform/card/win32_io.h"
#include "platform/card/windows_file_copy.h"

class SystemCardCopy {
public:
    SystemCardCopy() : copy_(io_) {}
    FileCopy& copy() { return copy_; }

private:
    Win32Io io_;
    WindowsFileCopy copy_;
};
#else
#include "platform/card/card_file_copy.h"
#include "platform/card/posix_io.h"

class SystemCardCopy {
public:
    // The volumes mounted, for telling a removed card from other faults.
    explicit SystemCardCopy(CardFileCopy::VolumeList volumes)
        : copy_(DriveTable(DriveTable::defaultFolder()), io_, std::move(volumes)) {}
    FileCopy& copy() { return copy_; }

private:
    PosixIo io_;
    CardFileCopy copy_;
};
#endif
