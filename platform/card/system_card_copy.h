#pragma once

// The card copy of the system being built, with the system's own calls under it.
#ifdef _WIN32
#include "platform/card/win32_file_copy.h"
#include "platform/card/win32_io.h"

class SystemCardCopy {
public:
    SystemCardCopy() : copy_(io_) {}
    FileCopy& copy() { return copy_; }

private:
    Win32Io io_;
    Win32FileCopy copy_;
};
#else
#include "platform/card/posix_file_copy.h"
#include "platform/card/posix_io.h"

class SystemCardCopy {
public:
    SystemCardCopy() : copy_(DriveTable(DriveTable::defaultFolder()), io_) {}
    FileCopy& copy() { return copy_; }

private:
    PosixIo io_;
    PosixFileCopy copy_;
};
#endif
