#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// Failures a card or a disk can produce, named alike on every system.
enum class Fault {
    None,
    AccessDenied,
    ReadOnly,
    DiskFull,
    Io,
    NotPermitted,
    DeviceGone,
    InUse,
    NameTooLong,
    LinkLoop,
    FileTooLarge,
};

// Which calls of the card copy fail, and how; the system's own I/O layer for tests reads it.
struct FaultPlan {
    std::string sourceOpenFailsFor; // UTF-8 path
    Fault sourceOpenFault = Fault::None;
    Fault createFault = Fault::None; // creating a new file in the camera folder
    Fault secondReadFault = Fault::None;
    std::optional<std::size_t> writeFailsAfter;
    Fault writeFault = Fault::Io;
    // The flushes before the temporary has its photo name (the folder's, then the file's), and
    // after (the photo's, where that is a flush of its own, then the folder's).
    Fault flushFault = Fault::None;
    Fault publishedFlushFault = Fault::None;
    // Met in turn by the calls that publish the temporary under its photo name.
    std::deque<Fault> publishFaults;
    // Paths (or names in the camera folder) whose attributes or status cannot be read.
    std::string lookupFailsFor;
    Fault lookupFault = Fault::None;
    // Runs once, after the first chunk of the source is read.
    std::function<void()> afterFirstRead;
    // Runs after the temporary is flushed, before it is read back.
    std::function<void()> afterFileFlush;
    // The card returns other bytes when the temporary is read back.
    bool corruptReadBack = false;
    // Reading the temporary back fails.
    Fault readBackFault = Fault::None;
    std::optional<unsigned long long> freeBytes;
    // The free space once anything is written, as a card that has run full tells it.
    std::optional<unsigned long long> freeBytesOnceWritten;

    std::optional<unsigned long long> freeBytesNow() const {
        return bytesWritten > 0 && freeBytesOnceWritten ? freeBytesOnceWritten : freeBytes;
    }
    // Reads of a temporary left on the card end here, as a broken chain of clusters ends them.
    std::optional<std::uint64_t> temporaryReadsEndAt;
    // The source's size as its file system claims it, as /sys claims 4096 for a few bytes.
    std::optional<unsigned long long> sourceSizeShown;
    // The source's times stay as they were when it was opened, as times that move only once a
    // second do within that second.
    bool sourceTimesFrozen = false;
    std::function<void(const std::string& name)> beforePublish;

    int writes = 0;
    std::size_t bytesWritten = 0;

    Fault nextPublishFault() {
        if (publishFaults.empty())
            return Fault::None;
        const Fault fault = publishFaults.front();
        publishFaults.pop_front();
        return fault;
    }

    void readDone() {
        if (afterFirstRead)
            std::exchange(afterFirstRead, nullptr)();
    }

    // How much of a write of `size` bytes goes through; 0 means the write fails.
    std::size_t allowedWrite(std::size_t size) {
        ++writes;
        if (!writeFailsAfter || bytesWritten + size <= *writeFailsAfter)
            return size;
        return *writeFailsAfter - bytesWritten;
    }
};
