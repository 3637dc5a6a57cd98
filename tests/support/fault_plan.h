#pragma once

#include <functional>
#include <optional>
#include <string>

// Failures a card or a disk can produce, named alike on every system.
enum class Fault { None, AccessDenied, ReadOnly, DiskFull, Io, NotPermitted };

// Which calls of the card copy fail, and how; the system's own I/O layer for tests reads it.
struct FaultPlan {
    std::string sourceOpenFailsFor; // UTF-8 path
    Fault sourceOpenFault = Fault::None;
    Fault createFault = Fault::None; // creating a new file in the camera folder
    Fault secondReadFault = Fault::None;
    std::optional<std::size_t> writeFailsAfter;
    Fault writeFault = Fault::Io;
    Fault flushFault = Fault::None;
    std::optional<unsigned long long> freeBytes;
    std::function<void(const std::string& name)> beforePublish;

    int writes = 0;
    std::size_t bytesWritten = 0;

    // How much of a write of `size` bytes goes through; 0 means the write fails.
    std::size_t allowedWrite(std::size_t size) {
        ++writes;
        if (!writeFailsAfter || bytesWritten + size <= *writeFailsAfter)
            return size;
        return *writeFailsAfter - bytesWritten;
    }
};
