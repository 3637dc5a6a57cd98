#include "platform/card/card_file_copy.h"

#include "platform/card/card_temporaries.h"
#include "platform/card/posix_read_back.h"
#include "platform/card/stream_hash.h"
#include "platform/card/system_error_text.h"
#include "platform/interfaces/transfer_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t chunkSize = 1 << 20;
// The largest file FAT can hold: its sizes are 32 bits.
constexpr std::uint64_t fatFileLimit = (std::uint64_t{1} << 32) - 1;
constexpr long fuseMagic = 0x65735546;

class FileDescriptor {
public:
    FileDescriptor(PosixIo& io, int fd) : io_(io), fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    // The result of close matters for a written file: some file systems report errors only here.
    int close() {
        const int result = fd_ >= 0 ? io_.close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    PosixIo& io_;
    int fd_;
};

bool isOneOf(int error, std::initializer_list<int> errors) {
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// One copy from an opened source into the camera folder.
class CopyJob {
public:
    CopyJob(PosixIo& io, const std::string& sourceText, const std::string& destinationText,
            CopyProgress& progress)
        : io_(io), sourceText_(sourceText), destinationText_(destinationText), progress_(progress) {
    }

    // The source is checked first: it is what the user is most likely to have mistyped.
    void openSource(const std::filesystem::path& source) {
        input_ = openSourceFile(source, sourceInfo_);
    }

    CopyOutcome writeTo(const CardDestination& destination) {
        FileDescriptor input(io_, std::exchange(input_, -1));
        const std::string& photo = destination.photo;
        if (!isPhotoName(photo))
            throw transfer_errors::invalidDestination(destinationText_);
        folderPath_ = destination.root;
        for (const std::string& name : destination.folders)
            folderPath_ /= name;
        FileDescriptor folder(io_, openCameraFolder(destination));
        learnFileSystem(folder.get());
        // FAT holds files of less than 4 GiB, also through FUSE.
        if (static_cast<std::uint64_t>(sourceInfo_.st_size) > fileSystemLimit_)
            throw transfer_errors::tooLargeForCard(sourceText_, "FAT");
        refuseTakenName(folder.get(), photo);
        recoverAbandonedTemporaries(folder.get());

        temporary_ = temporaryNameFor(photo);
        const auto [writerFd, holderFd] = createTemporary(folder.get());
        FileDescriptor writer(io_, writerFd);
        // Held open, and so locked, until published: no other transfer's clean-up may take it.
        FileDescriptor holder(io_, holderFd);
        bool readBackFromCard = true;
        try {
            // A FUSE driver may show new bytes to a reader only once their writer has closed.
            const bool readWhileWriting = io_.fileSystemType(writer.get()) != fuseMagic;
            PosixReadBack readBack(io_, writer.get(), readWhileWriting ? holder.get() : -1);
            const std::uint64_t sourceHash = copyBytes(input.get(), writer.get(), readBack);
            // Keeping the date is a courtesy; a card that cannot store it still gets the photo.
            io_.setModificationTime(writer.get(), sourceInfo_.st_mtim);
            if (io_.fsync(writer.get()) != 0)
                throw writeError(errno, writer.get(), 1);
            stopIfCancelled();
            const auto total = static_cast<std::uint64_t>(sourceInfo_.st_size);
            FileDescriptor reader(io_, -1);
            if (!readWhileWriting) {
                // What the driver shows only once the file is closed is read through a new
                // descriptor; the holder keeps the lock meanwhile.
                if (writer.close() != 0)
                    throw writeError(errno, -1, 1);
                reader.reset(io_.openAt(folder.get(), temporary_.c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
                if (reader.get() < 0)
                    throw writeError(errno, -1, 1);
            }
            if (const int error = readBack.finish(reader.get(), progress_, total); error != 0)
                throw error == ECANCELED ? transfer_errors::cancelled() : writeError(error, -1, 1);
            if (writer.close() != 0)
                throw writeError(errno, -1, 1);
            if (readBack.verified() != total || readBack.digest() != sourceHash)
                throw transfer_errors::cardMismatch(destinationText_);
            readBackFromCard = readBack.fromCard();
            stopIfCancelled();
            publish(folder.get(), photo);
        } catch (...) {
            // Removed without truncating first: a file system that just ran full may damage
            // itself when a full file is shortened.
            io_.unlinkAt(folder.get(), temporary_.c_str());
            throw;
        }
        holder.close();
        // The photo is in place; what fails from here on is only the card's confirmation.
        CopyOutcome outcome;
        if (io_.fsync(folder.get()) != 0 && errno != EINVAL)
            outcome.warning = transfer_errors::unconfirmedWrite(destinationText_, errnoText(errno));
        else if (!readBackFromCard)
            outcome.warning = transfer_errors::unconfirmedReadBack(destinationText_);
        return outcome;
    }

    ~CopyJob() {
        if (input_ >= 0)
            io_.close(input_);
    }
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;

private:
    int openSourceFile(const std::filesystem::path& source, struct stat& info) {
        if (io_.stat(source.c_str(), &info) != 0)
            throw sourceError(errno);
        if (!S_ISREG(info.st_mode))
            throw transfer_errors::sourceNotRegular(sourceText_);
        // Non-blocking, so a FIFO swapped in after the check cannot hang the open.
        const int fd = io_.open(source.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            throw sourceError(errno);
        FileDescriptor guard(io_, fd);
        if (io_.fstat(fd, &info) != 0)
            throw sourceError(errno);
        if (!S_ISREG(info.st_mode))
            throw transfer_errors::sourceNotRegular(sourceText_);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return guard.release();
    }

    TransferError sourceError(int error) const {
        if (isOneOf(error, {ENOENT, ENOTDIR}))
            return transfer_errors::sourceMissing(sourceText_);
        if (error == ENAMETOOLONG)
            return transfer_errors::pathTooLong(sourceText_);
        if (error == ELOOP)
            return transfer_errors::linkLoop(sourceText_);
        return transfer_errors::sourceUnreadable(sourceText_, errnoText(error));
    }

    // Each folder below the letter's is opened without following links: one that leads off the
    // card would have the photo saved elsewhere and reported as saved.
    int openCameraFolder(const CardDestination& destination) {
        FileDescriptor root(io_, io_.open(destination.root.c_str(), O_RDONLY | O_DIRECTORY));
        if (root.get() < 0)
            throw folderError(errno, folderText());
        FileDescriptor folder(io_, ::dup(root.get()));
        for (std::size_t i = 0; i < destination.folders.size(); ++i) {
            const std::string& name = destination.folders[i];
            const int child = openChildFolder(folder.get(), name);
            if (child >= 0) {
                folder.reset(child);
                continue;
            }
            const int error = errno;
            if (error == ENOENT && !io_.isMountRoot(root.get()))
                throw transfer_errors::cardNotInserted(destination.letter,
                                                       destination.mountPoint.string());
            if (error == ENOENT)
                throw transfer_errors::cameraFolderMissing(folderText(), folderPath_.string());
            const std::string shown = textThroughFolder(i);
            struct stat named {};
            const bool found =
                io_.fstatAt(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
            if (found && S_ISLNK(named.st_mode))
                throw transfer_errors::cameraFolderIsLink(shown);
            if (found && !S_ISDIR(named.st_mode))
                throw transfer_errors::cameraFolderIsFile(shown);
            throw folderError(error, shown);
        }
        return folder.release();
    }

    // FAT ignores case, and the card finder does too; elsewhere a folder of the name in other
    // letters is the one a phone would have made.
    int openChildFolder(int parent, const std::string& name) {
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
        const int fd = io_.openAt(parent, name.c_str(), flags, 0);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        for (const std::string& entry : io_.listFolder(parent))
            if (sameIgnoringCase(entry, name))
                return io_.openAt(parent, entry.c_str(), flags, 0);
        errno = ENOENT;
        return -1;
    }

    TransferError folderError(int error, const std::string& shown) const {
        if (error == ENAMETOOLONG)
            return transfer_errors::pathTooLong(shown);
        if (error == ELOOP)
            return transfer_errors::linkLoop(shown);
        if (isOneOf(error, {ENOTCONN, ENODEV, ENXIO, ENOENT}))
            return transfer_errors::cardRemoved(destinationText_);
        return transfer_errors::ioError(shown, errnoText(error));
    }

    // "F:\DCIM" for the first folder below the letter, "F:\DCIM\100KKC24" for the second.
    std::string textThroughFolder(std::size_t folder) const {
        std::size_t end = destinationText_.find('\\');
        for (std::size_t i = 0; i <= folder && end != std::string::npos; ++i)
            end = destinationText_.find('\\', end + 1);
        return destinationText_.substr(0, end);
    }

    // What the card's file system can hold, and how it publishes, from the mount table.
    void learnFileSystem(int folder) {
        const std::string type = io_.fileSystemName(folder);
        const auto dot = type.find('.');
        const std::string driver = dot == std::string::npos ? type : type.substr(dot + 1);
        if (isOneOf(driver, {"vfat", "msdos", "umsdos", "fusefat"}))
            fileSystemLimit_ = fatFileLimit;
        // fusefat answers an exclusive rename with EINVAL and has no hard links; asking costs
        // two scans of the folder.
        publishesUnderLock_ = driver == "fusefat";
    }

    std::string folderText() const {
        return destinationText_.substr(0, destinationText_.rfind('\\'));
    }

    // Temporaries of transfers that were killed: those still being written to are locked by
    // their writers and stay. Earlier versions published without an exclusive rename by a ready
    // name and a claim: one killed between them is finished when it had claimed its name, and
    // removed otherwise.
    void recoverAbandonedTemporaries(int folder) {
        for (const std::string& name : io_.listFolder(folder)) {
            const auto written = photoOfTemporary(name);
            const auto ready = photoOfReady(name);
            if (!written && !ready)
                continue;
            FileDescriptor abandoned(io_, openAbandoned(folder, name));
            if (abandoned.get() < 0)
                continue;
            if (ready && isEmptyClaim(folder, *ready))
                io_.renameAt(folder, name.c_str(), ready->c_str());
            else
                io_.unlinkAt(folder, name.c_str());
        }
    }

    // Only a regular file, opened without following links and without blocking, and only when
    // no running transfer holds its lock.
    int openAbandoned(int folder, const std::string& name) {
        struct stat named {};
        if (io_.fstatAt(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            return -1;
        FileDescriptor file(
            io_, io_.openAt(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0));
        struct stat opened {};
        if (file.get() < 0 || io_.fstat(file.get(), &opened) != 0 || !sameFile(named, opened))
            return -1;
        if (io_.lock(file.get(), LOCK_EX | LOCK_NB) != 0)
            return -1;
        // Its writer may have published it, and the name been taken anew, before the lock.
        if (io_.fstatAt(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(named, opened))
            return -1;
        return file.release();
    }

    bool exists(int folder, const std::string& name) {
        struct stat info {};
        return io_.fstatAt(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }

    bool isEmptyClaim(int folder, const std::string& photo) {
        struct stat info {};
        return io_.fstatAt(folder, photo.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(info.st_mode) && info.st_size == 0;
    }

    void refuseTakenName(int folder, const std::string& name) {
        if (exists(folder, name))
            throw transfer_errors::destinationExists(destinationText_);
        if (errno != ENOENT)
            throw writeError(errno, -1, 0);
    }

    // The temporary's name is the photo's, so a second transfer of the same name is refused
    // here. Returns the descriptor it is written through, and one that holds its lock until it
    // is published.
    std::pair<int, int> createTemporary(int folder) {
        const char* name = temporary_.c_str();
        FileDescriptor writer(io_, io_.openAt(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0644));
        if (writer.get() < 0) {
            if (errno == EEXIST)
                throw transfer_errors::destinationExists(destinationText_);
            throw writeError(errno, -1, 1);
        }
        FileDescriptor holder(io_, io_.openAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
        // Taken by another transfer's clean-up in the instant before our lock: it removes it.
        // Where the file system has no locks, no clean-up can take it either.
        if (holder.get() < 0 ||
            (io_.lock(holder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK))
            throw transfer_errors::destinationExists(destinationText_);
        struct stat written {
        }, held{}, named{};
        if (io_.fstat(writer.get(), &written) != 0 || io_.fstat(holder.get(), &held) != 0 ||
            io_.fstatAt(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(written, named) || !sameFile(held, named))
            throw transfer_errors::destinationExists(destinationText_);
        return {writer.release(), holder.release()};
    }

    void stopIfCancelled() const {
        if (progress_.cancelled())
            throw transfer_errors::cancelled();
    }

    // Counts what it copies and looks at the source again afterwards: a file that changed
    // meanwhile would reach the card half old, half new, or cut short. Returns the hash of
    // what was read.
    std::uint64_t copyBytes(int input, int output, PosixReadBack& readBack) {
        const off_t expected = sourceInfo_.st_size;
        const auto total = static_cast<std::uint64_t>(expected);
        std::vector<char> buffer(chunkSize);
        StreamHash hash;
        off_t copied = 0;
        while (true) {
            stopIfCancelled();
            const ssize_t got = io_.read(input, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw transfer_errors::sourceUnreadable(sourceText_, errnoText(errno));
            }
            if (got == 0)
                break;
            hash.update(buffer.data(), static_cast<std::size_t>(got));
            for (ssize_t done = 0; done < got;) {
                const ssize_t put =
                    io_.write(output, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0) {
                    if (errno == EINTR)
                        continue;
                    // Some drivers answer EPERM at FAT's limit.
                    const auto end = static_cast<std::uint64_t>(copied + got);
                    if (errno == EFBIG || (errno == EPERM && end > fatFileLimit))
                        throw transfer_errors::tooLargeForCard(sourceText_, "FAT");
                    throw writeError(errno, output, expected - copied - done);
                }
                done += put;
            }
            // The card starts writing while the next chunk is read, so the final flush is short.
            io_.startWriteBack(output, copied, got);
            copied += got;
            readBack.writtenUpTo(copied);
            if (copied > expected)
                throw moreThanItsSize(input);
            progress_.advanced(CopyProgress::Phase::Writing, static_cast<std::uint64_t>(copied),
                               total);
        }
        struct stat after {};
        if (io_.fstat(input, &after) != 0)
            throw transfer_errors::sourceUnreadable(sourceText_, errnoText(errno));
        if (copied != expected || after.st_size != expected ||
            !sameTime(after.st_mtim, sourceInfo_.st_mtim) ||
            !sameTime(after.st_ctim, sourceInfo_.st_ctim))
            throw transfer_errors::sourceChanged(sourceText_);
        return hash.digest();
    }

    // A file of /proc has the size 0 and gives bytes all the same; any other that gives more
    // than its size is growing.
    TransferError moreThanItsSize(int input) {
        struct stat now {};
        if (sourceInfo_.st_size == 0 && io_.fstat(input, &now) == 0 && now.st_size == 0)
            return transfer_errors::sourceSizeUnknown(sourceText_);
        return transfer_errors::sourceChanged(sourceText_);
    }

    // Some file systems answer a full card with EPERM or EIO, so a failed write is also judged
    // by the space left; a card pulled out answers EIO too, and then its folder is gone.
    TransferError writeError(int error, int output, off_t bytesStillNeeded) {
        if (isOneOf(error, {ENOSPC, EDQUOT}))
            return transfer_errors::cardFull(destinationText_);
        if (isOneOf(error, {EROFS, EACCES}))
            return transfer_errors::cardReadOnly(destinationText_);
        struct stat folder {};
        if (isOneOf(error, {ENOTCONN, ENODEV, ENXIO}) ||
            (error == EIO && io_.stat(folderPath_.c_str(), &folder) != 0))
            return transfer_errors::cardRemoved(destinationText_);
        struct statvfs space {};
        if (output >= 0 && io_.fstatvfs(output, &space) == 0 &&
            static_cast<unsigned long long>(space.f_bavail) * space.f_frsize <
                static_cast<unsigned long long>(std::max<off_t>(bytesStillNeeded, 1)))
            return transfer_errors::cardFull(destinationText_);
        if (error == EPERM)
            return transfer_errors::cardReadOnly(destinationText_);
        return transfer_errors::ioError(destinationText_, errnoText(error));
    }

    void publish(int folder, const std::string& photo) {
        if (publishesUnderLock_)
            return publishUnderFolderLock(folder, photo);
        const char* temporary = temporary_.c_str();
        if (io_.renameNoReplace(folder, temporary, photo.c_str()) == 0)
            return;
        if (errno == EEXIST)
            throw transfer_errors::destinationExists(destinationText_);
        if (!isOneOf(errno, {EINVAL, ENOSYS, ENOTSUP}))
            throw writeError(errno, -1, 1);
        // A hard link cannot replace either.
        if (io_.linkAt(folder, temporary, photo.c_str()) == 0) {
            // Should this fail, the next transfer's clean-up removes the second name.
            io_.unlinkAt(folder, temporary);
            return;
        }
        if (errno == EEXIST)
            throw transfer_errors::destinationExists(destinationText_);
        if (!isOneOf(errno, {EPERM, ENOTSUP, ENOSYS, EMLINK, EXDEV}))
            throw writeError(errno, -1, 1);
        publishUnderFolderLock(folder, photo);
    }

    // Where there are no hard links either (FAT), running transfers publish one at a time, under
    // a lock on the camera folder, and each renames only onto a name it has just seen free. No
    // claim file is needed, so the card never holds an empty photo, not even for a moment.
    void publishUnderFolderLock(int folder, const std::string& photo) {
        lockFolder(folder);
        if (exists(folder, photo))
            throw transfer_errors::destinationExists(destinationText_);
        if (errno != ENOENT)
            throw writeError(errno, -1, 1);
        if (io_.renameAt(folder, temporary_.c_str(), photo.c_str()) != 0)
            throw writeError(errno, -1, 1);
    }

    // Held until the folder's descriptor is closed. Another transfer holds it only for a look-up
    // and a rename, but a card that stops answering may keep it: the wait can be cancelled.
    void lockFolder(int folder) {
        while (io_.lock(folder, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return; // Where the file system has no locks, it has no other transfer's either.
            stopIfCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    PosixIo& io_;
    const std::string& sourceText_;
    const std::string& destinationText_;
    std::filesystem::path folderPath_;
    std::uint64_t fileSystemLimit_ = UINT64_MAX;
    bool publishesUnderLock_ = false;
    CopyProgress& progress_;
    // The temporary's name of the moment.
    std::string temporary_;
    int input_ = -1;
    struct stat sourceInfo_ {};
};

} // namespace

CardFileCopy::CardFileCopy(DriveTable drives, PosixIo& io, VolumeList volumes)
    : drives_(std::move(drives)), io_(io), volumes_(std::move(volumes)) {}

std::filesystem::path CardFileCopy::resolve(const DrivePath& path) const {
    if (const auto native = drives_.resolve(path))
        return *native;
    const auto target = drives_.target(path.letter);
    std::optional<std::filesystem::path> card;
    if (volumes_)
        if (const auto cards = phoneCards(volumes_()); !cards.empty())
            card = cards.front().mountPoint;
    throw transfer_errors::driveNotFound(path.letter, target ? target->string() : std::string{},
                                         drives_.mapCommand(path.letter, card));
}

std::filesystem::path CardFileCopy::resolveSource(const std::string& source) const {
    if (!startsWithDriveLetter(source))
        return source.empty() ? throw transfer_errors::sourceMissing(source)
                              : std::filesystem::path(source);
    const auto parsed = parseDrivePath(source);
    if (!parsed)
        throw transfer_errors::sourceMissing(source);
    return resolve(*parsed);
}

CardDestination CardFileCopy::resolveDestination(const std::string& destination) const {
    const auto parsed = parseDrivePath(destination);
    if (const auto meant = meantDriveLetter(destination); !parsed && meant)
        throw transfer_errors::driveTypedOddly(destination, *meant);
    if (!parsed || parsed->components.empty())
        throw transfer_errors::invalidDestination(destination);
    CardDestination resolved;
    resolved.letter = parsed->letter;
    resolved.root = resolve(DrivePath{parsed->letter, {}});
    resolved.mountPoint = drives_.target(parsed->letter).value_or(resolved.root);
    resolved.folders = parsed->components;
    resolved.photo = resolved.folders.back();
    resolved.folders.pop_back();
    return resolved;
}

CopyOutcome CardFileCopy::copy(const std::string& source, const std::string& destination,
                               CopyProgress& progress) {
    CopyJob job(io_, source, destination, progress);
    job.openSource(resolveSource(source));
    return job.writeTo(resolveDestination(destination));
}

std::vector<std::string> CardFileCopy::namesBeside(const std::string& destination) {
    std::vector<std::string> names;
    const CardDestination resolved = resolveDestination(destination);
    std::filesystem::path folderPath = resolved.root;
    for (const std::string& name : resolved.folders)
        folderPath /= name;
    const FileDescriptor folder(io_, io_.open(folderPath.c_str(), O_RDONLY | O_DIRECTORY));
    if (folder.get() < 0)
        return names;
    names = io_.listFolder(folder.get());
    for (std::string& name : names)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return names;
}
