#include "platform/card/card_copy.h"

#include "platform/card/card_temporaries.h"
#include "platform/card/chunk_buffer.h"
#include "platform/card/stream_hash.h"
#include "platform/interfaces/transfer_error.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t chunkSize = ChunkBuffer::size;

// "F:\DCIM\100KKC24" for "F:\DCIM\100KKC24\KC123413.JPG".
std::string folderOf(const std::string& destination) {
    return destination.substr(0, destination.rfind('\\'));
}

// Where the destination names its photo, and below which folders.
struct Destination {
    DrivePath folder;
    std::string photo;
};

Destination parseDestination(const std::string& text) {
    auto parsed = parseDrivePath(text);
    if (const auto meant = meantDriveLetter(text); !parsed && meant)
        throw transfer_errors::driveTypedOddly(text, *meant);
    if (!parsed || parsed->components.empty())
        throw transfer_errors::invalidDestination(text);
    Destination destination{*parsed, parsed->components.back()};
    destination.folder.components.pop_back();
    return destination;
}

class CopyJob {
public:
    CopyJob(CardAccess& card, const std::string& source, const std::string& destination,
            CopyProgress& progress, const std::vector<std::string>* listed)
        : card_(card), sourceText_(source), destinationText_(destination), progress_(progress),
          listed_(listed) {}

    CopyOutcome run() {
        // The source is checked first: it is what the user is most likely to have mistyped.
        const std::uint64_t size = openSource();
        const Destination destination = parseDestination(destinationText_);
        if (!isPhotoName(destination.photo))
            throw transfer_errors::invalidDestination(destinationText_);
        openCameraFolder(destination.folder);
        fileSystem_ = asCard([&] { return card_.fileSystem(); });
        size_ = size;
        if (size > std::min(fileSystem_.largestFile, fileSystem_.driverLargestFile))
            throw tooLarge();
        if (isTaken(destination.photo))
            throw transfer_errors::destinationExists(destinationText_);
        if (const auto left =
                repairAbandonedTemporaries(card_, listed_ != nullptr ? *listed_ : card_.names()))
            throw transfer_errors::leftoverUnreadable(folderOf(destinationText_) + "\\" + *left);

        asCard([&] { card_.createTemporary(temporaryNameFor(destination.photo)); });
        bool fromCard = true;
        try {
            freeBeforeWriting_ = freeSpace();
            const std::uint64_t sourceHash = copyBytes(size);
            asCard([&] { card_.finishWriting(size); });
            stopIfCancelled();
            const CardReadBack readBack = asCard([&] { return card_.readBack(progress_, size); });
            if (readBack.bytes != size || readBack.digest != sourceHash)
                throw transfer_errors::cardMismatch(destinationText_);
            fromCard = readBack.fromCard;
            stopIfCancelled();
            checkSourceAgain(size, sourceHash);
            publish(destination.photo);
        } catch (...) {
            card_.discardTemporary();
            throw;
        }
        // The photo is in place; what fails from here on is only the card's confirmation.
        CopyOutcome outcome;
        if (const auto unconfirmed = card_.confirm())
            outcome.warning = transfer_errors::unconfirmedWrite(destinationText_, *unconfirmed);
        else if (!fromCard)
            outcome.warning = transfer_errors::unconfirmedReadBack(destinationText_);
        return outcome;
    }

private:
    // Only an early answer: the publication never replaces a photo, whatever this says. The
    // listing is upper-cased, as every photo name is.
    bool isTaken(const std::string& photo) {
        if (listed_ == nullptr)
            return asCard([&] { return card_.exists(photo); });
        return std::find(listed_->begin(), listed_->end(), photo) != listed_->end();
    }

    std::uint64_t openSource() {
        try {
            return card_.openSource(sourceText_);
        } catch (const CardFailed& failure) {
            throw sourceError(failure);
        }
    }

    TransferError sourceError(const CardFailed& failure) const {
        switch (failure.fault) {
        case CardFault::NotFound:
            return transfer_errors::sourceMissing(sourceText_);
        case CardFault::NotAFile:
            return transfer_errors::sourceNotRegular(sourceText_);
        case CardFault::NameTooLong:
            return transfer_errors::pathTooLong(sourceText_);
        case CardFault::LinkLoop:
            return transfer_errors::linkLoop(sourceText_);
        case CardFault::InUse:
            return transfer_errors::sourceInUse(sourceText_);
        case CardFault::DriveNotFound:
            return transfer_errors::sourceDriveNotFound(sourceText_, failure.letter, failure.place,
                                                        failure.mappable, failure.detail);
        default:
            return transfer_errors::sourceUnreadable(sourceText_, failure.detail);
        }
    }

    static TransferError driveNotFound(const CardFailed& failure) {
        return transfer_errors::driveNotFound(failure.letter, failure.place, failure.mappable,
                                              failure.detail);
    }

    void openCameraFolder(const DrivePath& folder) {
        try {
            card_.openCameraFolder(folder);
        } catch (const CardFailed& failure) {
            throw folderError(failure);
        }
    }

    TransferError folderError(const CardFailed& failure) const {
        const std::string shown = textThroughFolder(failure.folderDepth);
        switch (failure.fault) {
        case CardFault::DriveNotFound:
            return driveNotFound(failure);
        case CardFault::NotInserted:
            return transfer_errors::cardNotInserted(failure.letter, failure.place);
        case CardFault::NotACard:
            return transfer_errors::driveNotACard(failure.letter, failure.place);
        case CardFault::FolderMissing:
            return transfer_errors::cameraFolderMissing(folderOf(destinationText_), failure.place);
        case CardFault::FolderIsLink:
            return transfer_errors::cameraFolderIsLink(shown);
        case CardFault::FolderIsFile:
            return transfer_errors::cameraFolderIsFile(shown);
        case CardFault::NameTooLong:
            return transfer_errors::pathTooLong(shown);
        case CardFault::LinkLoop:
            return transfer_errors::linkLoop(shown);
        case CardFault::NotFound:
        case CardFault::Gone:
            return transfer_errors::cardRemoved(destinationText_);
        default:
            return transfer_errors::ioError(shown, failure.detail);
        }
    }

    // "F:\DCIM" for the first folder below the letter, "F:\DCIM\100KKC24" for the second.
    std::string textThroughFolder(std::size_t depth) const {
        std::size_t end = destinationText_.find('\\');
        for (std::size_t i = 0; i <= depth && end != std::string::npos; ++i)
            end = destinationText_.find('\\', end + 1);
        return destinationText_.substr(0, end);
    }

    // Runs one operation on the card, its failure told as the card's.
    template <typename Operation>
    auto asCard(Operation operation, std::uint64_t bytesStillNeeded = 1) -> decltype(operation()) {
        try {
            return operation();
        } catch (const CardFailed& failure) {
            throw cardError(failure, bytesStillNeeded);
        }
    }

    // Some file systems answer a full card with a refusal or a plain error, so such a failure
    // is also judged by the space left.
    TransferError cardError(const CardFailed& failure, std::uint64_t bytesStillNeeded) {
        switch (failure.fault) {
        case CardFault::Full:
            return transfer_errors::cardFull(destinationText_);
        case CardFault::ReadOnly:
            return transfer_errors::cardReadOnly(destinationText_);
        case CardFault::Gone:
            return transfer_errors::cardRemoved(destinationText_);
        case CardFault::TooLarge:
            return tooLarge();
        case CardFault::Exists:
            return transfer_errors::destinationExists(destinationText_);
        case CardFault::Cancelled:
            return transfer_errors::cancelled();
        default:
            break;
        }
        const auto space = freeSpace();
        if (space && *space < std::max<std::uint64_t>(bytesStillNeeded, 1))
            return transfer_errors::cardFull(destinationText_);
        // A card that had less room than the photo when the writing began ran full on it, even
        // if it now tells no free space at all.
        if (freeBeforeWriting_ && *freeBeforeWriting_ < size_)
            return transfer_errors::cardFull(destinationText_);
        if (failure.fault == CardFault::Refused)
            return space || freeBeforeWriting_ ? transfer_errors::cardReadOnly(destinationText_)
                                               : transfer_errors::cardRefused(destinationText_);
        return transfer_errors::ioError(destinationText_, failure.detail);
    }

    // Some cards report no free space at all whatever they hold (fusefat on some FAT32
    // volumes): that is no space known, never a full card.
    std::optional<std::uint64_t> freeSpace() {
        const auto space = card_.freeSpace();
        return space && *space > 0 ? space : std::nullopt;
    }

    TransferError tooLarge() const {
        if (size_ <= fileSystem_.largestFile && size_ > fileSystem_.driverLargestFile)
            return transfer_errors::tooLargeForDriver(sourceText_, fileSystem_.driver,
                                                      fileSystem_.driverLargestFile);
        return transfer_errors::tooLargeForCard(sourceText_, fileSystemName());
    }

    // A file system that refuses a file for its size unasked is FAT (4 GiB) as far as anyone
    // knows.
    std::string fileSystemName() const {
        return fileSystem_.name.empty() ? std::string("FAT") : fileSystem_.name;
    }

    void stopIfCancelled() const {
        if (progress_.cancelled())
            throw transfer_errors::cancelled();
    }

    // Counts what it copies and looks at the source again afterwards: a file that changed
    // meanwhile would reach the card half old, half new, or cut short. Returns the hash of
    // what was read.
    std::uint64_t copyBytes(std::uint64_t expected) {
        ChunkBuffer chunk;
        char* const buffer = chunk.data();
        StreamHash hash;
        std::uint64_t copied = 0;
        for (bool atEnd = false; !atEnd;) {
            stopIfCancelled();
            // Whole chunks, so that every write but the last is whole sectors.
            std::size_t got = 0;
            while (got < chunkSize && !atEnd) {
                const std::size_t part = readSource(buffer + got, chunkSize - got);
                atEnd = part == 0;
                got += part;
            }
            if (got == 0)
                break;
            hash.update(buffer, got);
            asCard([&] { card_.write(buffer, got, copied); },
                   expected > copied ? expected - copied : 1);
            copied += got;
            if (copied > expected)
                throw moreThanItsSize(expected);
            progress_.advanced(CopyProgress::Phase::Writing, copied, expected);
        }
        const SourceLook now = lookAtSource();
        if (now.size != expected || !now.sameTimes)
            throw transfer_errors::sourceChanged(sourceText_);
        if (copied != expected)
            throw transfer_errors::sourceSizeUnknown(sourceText_);
        return hash.digest();
    }

    // Times that move only once a second (FAT, ext2), or not at all, hide an edit made within
    // that second: only the bytes tell. The source is usually still in the system's cache.
    void checkSourceAgain(std::uint64_t size, std::uint64_t copiedHash) {
        try {
            card_.rewindSource();
        } catch (const CardFailed& failure) {
            throw transfer_errors::sourceUnreadable(sourceText_, failure.detail);
        }
        ChunkBuffer chunk;
        StreamHash hash;
        std::uint64_t read = 0;
        while (read <= size) {
            stopIfCancelled();
            const std::size_t got = readSource(chunk.data(), chunkSize);
            if (got == 0)
                break;
            hash.update(chunk.data(), got);
            read += got;
        }
        if (read != size || hash.digest() != copiedHash)
            throw transfer_errors::sourceChanged(sourceText_);
    }

    std::size_t readSource(char* buffer, std::size_t size) {
        try {
            return card_.readSource(buffer, size);
        } catch (const CardFailed& failure) {
            throw transfer_errors::sourceUnreadable(sourceText_, failure.detail);
        }
    }

    SourceLook lookAtSource() {
        try {
            return card_.lookAtSourceAgain();
        } catch (const CardFailed& failure) {
            throw transfer_errors::sourceUnreadable(sourceText_, failure.detail);
        }
    }

    // A file of /proc has the size 0 and gives bytes all the same, one of /sys the size 4096
    // whatever it gives; one that gives more than its size and now has another is growing.
    TransferError moreThanItsSize(std::uint64_t expected) {
        const SourceLook now = lookAtSource();
        if (now.size == expected && (now.sameTimes || expected == 0))
            return transfer_errors::sourceSizeUnknown(sourceText_);
        return transfer_errors::sourceChanged(sourceText_);
    }

    // Where the card cannot rename without replacing, running transfers publish one at a time,
    // under a lock on the camera folder, and each renames only onto a name it has just seen
    // free. No claim file is needed, so the card never holds an empty photo, not even for a
    // moment.
    void publish(const std::string& photo) {
        switch (asCard([&] { return card_.publishExclusively(photo); })) {
        case ExclusivePublication::Published:
            return;
        case ExclusivePublication::NameTaken:
            throw transfer_errors::destinationExists(destinationText_);
        case ExclusivePublication::NotOffered:
            break;
        }
        lockFolder(photo);
        if (asCard([&] { return card_.exists(photo); }))
            throw transfer_errors::destinationExists(destinationText_);
        card_.stepUnderLock();
        asCard([&] { card_.renameTemporary(photo); });
        card_.stepUnderLock();
    }

    // Another transfer holds the lock only for a look-up, a rename and the flushes after them,
    // but a card that stops answering may keep it: the wait backs off as a lock file's does, is
    // told after a second, and can be cancelled. A holder that ended left no lock: the system
    // drops it with the holder's descriptors.
    void lockFolder(const std::string& photo) {
        using namespace std::chrono_literals;
        const auto started = std::chrono::steady_clock::now();
        auto pause = 5ms;
        bool told = false;
        std::optional<std::uint64_t> holderSteps;
        while (!asCard([&] { return card_.tryLockFolder(); })) {
            stopIfCancelled();
            if (!told && std::chrono::steady_clock::now() - started >= 1s) {
                progress_.waitingForAnotherCopy();
                told = true;
            }
            card_.pause(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(200));
            if (cardAndHolderMovedOn(photo, holderSteps))
                progress_.anotherCopyMoved();
        }
        card_.stepUnderLock();
    }

    // The wait is silence only where the card is: a look at it that does not come back, or a
    // holder whose steps stand still. A holder that shows no steps is judged by the look alone.
    bool cardAndHolderMovedOn(const std::string& photo, std::optional<std::uint64_t>& lastSteps) {
        asCard([&] { return card_.exists(photo); });
        const auto steps = card_.lockHolderSteps();
        const bool moved = !steps || steps != lastSteps;
        lastSteps = steps;
        return moved;
    }

    CardAccess& card_;
    const std::string& sourceText_;
    const std::string& destinationText_;
    CopyProgress& progress_;
    const std::vector<std::string>* listed_;
    CardFileSystem fileSystem_;
    std::uint64_t size_ = 0;
    std::optional<std::uint64_t> freeBeforeWriting_;
};

} // namespace

CopyOutcome copyOntoCard(CardAccess& card, const std::string& source,
                         const std::string& destination, CopyProgress& progress,
                         const std::vector<std::string>* listed) {
    return CopyJob(card, source, destination, progress, listed).run();
}

std::vector<std::string> namesOnCard(CardAccess& card, const std::string& destination) {
    try {
        card.openCameraFolder(parseDestination(destination).folder);
    } catch (const CardFailed&) {
        return {};
    } catch (const TransferError&) {
        return {};
    }
    std::vector<std::string> names = card.names();
    for (std::string& name : names)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return names;
}
