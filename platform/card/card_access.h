#pragma once

#include "platform/card/drive_path.h"
#include "platform/interfaces/file_copy.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Why one system's call failed, in words that are the same on every system.
enum class CardFault {
    NotFound,
    NotAFile,
    NameTooLong,
    LinkLoop,
    InUse,
    Full,
    ReadOnly,
    // A refusal that some file systems also give for a full card: judged by the space left.
    Refused,
    Gone,
    TooLarge,
    Exists,
    Cancelled,
    // Below the drive letter: no such drive, no card in it, a folder that is no card, or a
    // folder that is missing, a link or a file.
    DriveNotFound,
    NotInserted,
    NotACard,
    FolderMissing,
    FolderIsLink,
    FolderIsFile,
    Other,
};

class CardFailed : public std::runtime_error {
public:
    explicit CardFailed(CardFault why, std::string systemText = {})
        : std::runtime_error("card operation failed"), fault(why), detail(std::move(systemText)) {}

    CardFault fault;
    // The system's own reason, for the faults that show it.
    std::string detail;
    // For the folder faults: how many folders below the letter the failing one is (0: the
    // first).
    std::size_t folderDepth = 0;
    // The drive letter, for the faults of a drive.
    char letter = 0;
    // Where the system looked: the letter's target or mount point, the camera folder's own path.
    std::string place;
    // Whether a letter that names nothing can be mapped from the window.
    bool mappable = false;
};

// Keeps a temporary left by a killed transfer from any other transfer while it is repaired.
class AbandonedHold {
public:
    virtual ~AbandonedHold() = default;
};

struct SourceLook {
    std::uint64_t size = 0;
    // Same modification and change times as when it was opened.
    bool sameTimes = true;
};

struct CardFileSystem {
    // The largest file it can hold, and its name where that is a limit worth naming.
    std::uint64_t largestFile = UINT64_MAX;
    std::string name;
    // The largest file the driver that serves the card can write, where that is less, and the
    // driver's name.
    std::uint64_t driverLargestFile = UINT64_MAX;
    std::string driver;
};

struct CardReadBack {
    std::uint64_t bytes = 0;
    std::uint64_t digest = 0;
    // Whether every byte is known to have come from the card rather than a cache.
    bool fromCard = true;
};

enum class ExclusivePublication { Published, NameTaken, NotOffered };

// What one copy asks of one system, at the level of intent. One object serves one copy, from
// opening its source to confirming its photo. Every operation reports a failure by throwing
// CardFailed, except where its answer says otherwise.
class CardAccess {
public:
    virtual ~CardAccess() = default;

    // The source, as the user typed it; returns its size.
    virtual std::uint64_t openSource(const std::string& source) = 0;
    // Up to size bytes; 0 at the end.
    virtual std::size_t readSource(char* buffer, std::size_t size) = 0;
    virtual SourceLook lookAtSourceAgain() = 0;
    // Back to the source's first byte, to read it all again.
    virtual void rewindSource() = 0;

    virtual void openCameraFolder(const DrivePath& folder) = 0;
    virtual CardFileSystem fileSystem() = 0;
    // Names in the camera folder; empty when it cannot be read.
    virtual std::vector<std::string> names() = 0;
    // Whether the name is taken in the camera folder, by anything.
    virtual bool exists(const std::string& name) = 0;
    // Bytes free on the card, where known.
    virtual std::optional<std::uint64_t> freeSpace() = 0;

    // Repairs never fail: what cannot be repaired now stays for the next transfer.
    // A regular file no running transfer holds, held until the answer is gone; else null.
    virtual std::unique_ptr<AbandonedHold> holdAbandoned(const std::string& name) = 0;
    virtual bool isEmptyFile(const std::string& name) = 0;
    // Whether the driver gives every byte of the file's size: a broken chain of clusters ends
    // a read early.
    virtual bool readsWhole(const std::string& name) = 0;
    // Only for finishing what a killed transfer left, never for a photo: may replace.
    virtual void finishAbandoned(const std::string& from, const std::string& to) = 0;
    virtual void removeAbandoned(const std::string& name) = 0;

    // Creates the temporary, never over an existing file, held from other transfers until it
    // is published or discarded.
    virtual void createTemporary(const std::string& name) = 0;
    // Writes at offset; the buffer may be filled out past size up to the next 4096 bytes.
    virtual void write(char* buffer, std::size_t size, std::uint64_t offset) = 0;
    // The end of the writing: the size it has, the source's modification time, the flush.
    virtual void finishWriting(std::uint64_t size) = 0;
    virtual CardReadBack readBack(CopyProgress& progress, std::uint64_t size) = 0;
    virtual ExclusivePublication publishExclusively(const std::string& photo) = 0;
    // Takes the camera folder's lock without waiting, held until the copy ends; false while
    // another transfer holds it. True where the file system has no locks: it has no other
    // transfer's either.
    virtual bool tryLockFolder() = 0;
    // While this copy holds the folder's lock: shows the transfers waiting for it that it has
    // made one more step.
    virtual void stepUnderLock() = 0;
    // The steps the transfer holding the folder's lock has shown; nothing where no holder shows
    // any (a program that does not, or none at all).
    virtual std::optional<std::uint64_t> lockHolderSteps() = 0;
    // Between two tries of something another transfer holds.
    virtual void pause(std::chrono::milliseconds time) = 0;
    virtual void renameTemporary(const std::string& photo) = 0;
    // Never fails; a temporary not created is no fault.
    virtual void discardTemporary() noexcept = 0;
    // Once published: the card's word that it is written for good, or its reason why not.
    virtual std::optional<std::string> confirm() = 0;
};
