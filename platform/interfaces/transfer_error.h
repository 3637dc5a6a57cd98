#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

enum class TransferFailure {
    SourceMissing,
    SourceNotRegular,
    SourceUnreadable,
    SourceInUse,
    SourceChanged,
    PathTooLong,
    LinkLoop,
    DriveNotFound,
    InvalidDestination,
    CameraFolderMissing,
    CameraFolderNotAFolder,
    CardNotInserted,
    DriveNotACard,
    TooLargeForCard,
    NameTaken,
    CardFull,
    CardReadOnly,
    CardRemoved,
    CardMismatch,
    CardNeedsCheck,
    Cancelled,
    IoError,
};

std::string_view failureName(TransferFailure failure);

// what() is the Japanese message shown to the user; it names the path concerned.
class TransferError : public std::runtime_error {
public:
    TransferError(TransferFailure failure, const std::string& message, char letter = 0)
        : std::runtime_error(message), failure_(failure), letter_(letter) {}

    TransferFailure failure() const { return failure_; }
    // The drive letter that named nothing, for the failures of a drive; 0 for the others.
    char letter() const { return letter_; }

private:
    TransferFailure failure_;
    char letter_;
};

// The source field's text until a file is chosen or typed.
inline constexpr std::string_view SourceFieldPrompt = "miniSDへ移動させるファイルを選択";

namespace transfer_errors {

// The source field's prompt, or nothing, is no file chosen.
TransferError sourceMissing(const std::string& source);
TransferError sourceNotRegular(const std::string& source);
TransferError sourceUnreadable(const std::string& source, const std::string& detail);
TransferError sourceInUse(const std::string& source);
TransferError sourceChanged(const std::string& source);
TransferError pathTooLong(const std::string& path);
TransferError linkLoop(const std::string& path);
// The letter's link points at missingTarget, when it has one; mappable where the window can
// map the letter when asked again. unopened: the system's reason, where something that is no
// folder is there.
TransferError driveNotFound(char letter, const std::string& missingTarget = {},
                            bool mappable = false, const std::string& unopened = {});
// The same for the drive a source path was typed with ("G:\写真\a.jpg").
TransferError sourceDriveNotFound(const std::string& source, char letter,
                                  const std::string& missingTarget = {}, bool mappable = false,
                                  const std::string& unopened = {});
TransferError invalidDestination(const std::string& destination);
// A drive typed with a colon of its own, or in full width.
TransferError driveTypedOddly(const std::string& destination, char letter);
// nativeFolder: where the folder was looked for, where that is not the drive-letter form.
TransferError cameraFolderMissing(const std::string& folder, const std::string& nativeFolder = {});
// A folder chosen for a letter that holds no camera folder: no phone's card.
TransferError chosenFolderNotACard(const std::string& folder);
// A folder chosen for a letter whose file system did not answer in time.
TransferError chosenFolderSilent(const std::string& folder);
// The camera folder's place holds a link (which may lead off the card) or a file.
TransferError cameraFolderIsLink(const std::string& folder);
TransferError cameraFolderIsFile(const std::string& folder);
// The letter names a folder that is no mounted file system's own root: no card is in it.
TransferError cardNotInserted(char letter, const std::string& mountPoint);
// The letter names a folder on the computer that is neither a card nor a card's mount point.
TransferError driveNotACard(char letter, const std::string& folder);
// The card's file system cannot hold a file this large (FAT: under 4 GiB).
TransferError tooLargeForCard(const std::string& source, const std::string& fileSystem);
// The card's file system could hold it, but the driver that reads and writes the card cannot
// (fusefat: 2 GiB).
TransferError tooLargeForDriver(const std::string& source, const std::string& driver,
                                unsigned long long largestFile);
// A file whose size the system does not know, such as those of /proc.
TransferError sourceSizeUnknown(const std::string& source);
TransferError destinationExists(const std::string& destination);
TransferError noFreeName(const std::string& folder);
TransferError cardFull(const std::string& destination);
TransferError cardReadOnly(const std::string& destination);
// A refusal from a card whose free space is not known: full or write-protected.
TransferError cardRefused(const std::string& destination);
TransferError cardRemoved(const std::string& destination);
TransferError cardMismatch(const std::string& destination);
// A temporary left by a transfer that was stopped, which the driver cannot read to its end: its
// chain of clusters is broken, and removing it could damage the card further.
TransferError leftoverUnreadable(const std::string& leftover);
TransferError cancelled();
TransferError ioError(const std::string& destination, const std::string& detail);

// The letter's card was chosen, but the drive table could not be written: this run uses it.
std::string letterNotRemembered(char letter, const std::string& table, const std::string& detail);
// The photo is in place, but the card did not confirm that it is written for good.
std::string unconfirmedWrite(const std::string& destination, const std::string& detail);
// The photo is in place, but what was read back may have come from the system's cache.
std::string unconfirmedReadBack(const std::string& destination);

} // namespace transfer_errors
