/*
 * Copies one file into a folder on a card by way of a temporary in that same folder, which takes
 * the photo's name only after its bytes are written, flushed and closed. CardFileCopy turns the
 * two typed paths into native ones, and a CopyJob made for that one call does the work. openSource
 * must run before writeTo, since it leaves the open descriptor and the file's size and date in the
 * job. Failures leave as TransferError values built from the typed paths, so the errno of a failed
 * call has to be read before another call can change it.
 */
#include "card_file_copy.h"

#include "card_temporaries.h"
#include "transfer_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t chunkSize = 1 << 20;
// Bounds the search for an unused name; when each of these tries meets an existing file,
// createTemporary reports EEXIST.
constexpr int temporaryNameAttempts = 100;

std::string describe(int error) {
    return std::strerror(error);
}

// Owns one descriptor and closes it on each way out, exceptions included. A negative value means
// nothing is held, so a failed open can be wrapped directly and tested with get().
class FileDescriptor {
public:
    FileDescriptor(PosixIo& io, int fd) : io_(io), fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // The result of close matters for a written file: some file systems report errors only here.
    int close() {
        const int result = fd_ >= 0 ? io_.close(fd_) : 0;
        // Cleared even when close fails, so a later close or the destructor cannot close a number
        // the system may have handed out again.
        fd_ = -1;
        return result;
    }

private:
    PosixIo& io_;
    int fd_;
};

bool isOneOf(int error, std::initializer_list<int> errors) {
    for (const int candidate : errors)
        if (error == candidate)
            return true;
    return false;
}

// One copy from an opened source into the camera folder.
class CopyJob {
public:
    // Keeps references to both texts, so the caller's strings must outlive the job.
    CopyJob(PosixIo& io, const std::string& sourceText, const std::string& destinationText)
        : io_(io), sourceText_(sourceText), destinationText_(destinationText) {}

    // The source is checked first: it is what the user is most likely to have mistyped.
    void openSource(const std::filesystem::path& source) {
        input_ = openSourceFile(source, sourceInfo_);
    }

    void writeTo(const std::filesystem::path& destination) {
        // Ownership moves out of the member, so ~CopyJob finds -1 and does not close the
        // descriptor a second time.
        FileDescriptor input(io_, std::exchange(input_, -1));
        // The later steps name their files relative to this descriptor, so they stay in one folder
        // even if its path is renamed or replaced meanwhile.
        FileDescriptor folder(io_, openCameraFolder(destination.parent_path()));
        const std::string photoName = destination.filename().string();
        // An early refusal that saves copying in vain. The name can still be taken during the
        // copy, so publish has to refuse it again.
        refuseTakenName(folder.get(), photoName);
        removeAbandonedTemporaries(folder.get());

        std::string temporaryName;
        // Created outside the try: if creation fails there is no temporary of ours to remove.
        FileDescriptor output(io_, createTemporary(folder.get(), temporaryName));
        try {
            copyBytes(input.get(), output.get(), sourceInfo_.st_size);
            // Keeping the date is a courtesy; a card that cannot store it still gets the photo.
            io_.setModificationTime(output.get(), sourceInfo_.st_mtim);
            // Flushed before the rename, so that a crash should not leave the photo's name on data
            // that never reached the card.
            if (io_.fsync(output.get()) != 0)
                throw writeError(errno, output.get(), 1);
            // After this the descriptor is gone, so writeError gets -1 and skips its look at the
            // free space.
            if (output.close() != 0)
                throw writeError(errno, -1, 1);
            publish(folder.get(), temporaryName, photoName);
        } catch (...) {
            output.close();
            // Removed without truncating first: a file system that just ran full may damage
            // itself when a full file is shortened.
            io_.unlinkAt(folder.get(), temporaryName.c_str());
            throw;
        }
        // Makes the new name itself durable. EINVAL is how a file system says it cannot sync a
        // folder, and it does not count as a failure.
        if (io_.fsync(folder.get()) != 0 && errno != EINVAL)
            throw transfer_errors::ioError(destinationText_, describe(errno));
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
        // Closes the descriptor if a check below throws; release hands it to the caller on
        // success.
        FileDescriptor guard(io_, fd);
        // Replaces what stat found, so type, size and date belong to the file actually opened,
        // even if the path was changed between the two calls.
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
        if (isOneOf(error, {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP}))
            return transfer_errors::sourceMissing(sourceText_);
        return transfer_errors::sourceUnreadable(sourceText_, describe(error));
    }

    int openCameraFolder(const std::filesystem::path& folder) {
        const int fd = io_.open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0)
            return fd;
        const int error = errno;
        if (isOneOf(error, {ENOENT, ENOTDIR}))
            throw transfer_errors::cameraFolderMissing(folderText());
        throw transfer_errors::ioError(folderText(), describe(error));
    }

    std::string folderText() const {
        // Keeps the form the user typed for messages: "E:\DCIM\A.JPG" gives "E:\DCIM".
        return destinationText_.substr(0, destinationText_.rfind('\\'));
    }

    // Temporaries left by a transfer that was killed. One still being written is locked by its
    // writer and stays.
    void removeAbandonedTemporaries(int folder) {
        for (const std::string& name : io_.listFolder(folder)) {
            if (!isTemporaryName(name))
                continue;
            // O_NOFOLLOW makes the open fail on a symbolic link, so such an entry is left alone.
            FileDescriptor temporary(io_,
                                     io_.openAt(folder, name.c_str(), O_RDONLY | O_NOFOLLOW, 0));
            // LOCK_NB returns at once when a running transfer holds the lock. Closing the
            // descriptor at the end of the pass drops the lock taken here.
            if (temporary.get() >= 0 && io_.lock(temporary.get(), LOCK_EX | LOCK_NB) == 0)
                io_.unlinkAt(folder, name.c_str());
        }
    }

    void refuseTakenName(int folder, const std::string& name) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a dangling link count as a taken name too.
        if (io_.fstatAt(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            throw transfer_errors::destinationExists(destinationText_);
        if (errno != ENOENT)
            throw transfer_errors::ioError(destinationText_, describe(errno));
    }

    int createTemporary(int folder, std::string& name) {
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            name = freshTemporaryName(static_cast<unsigned>(::getpid()));
            // O_EXCL fails on an existing name rather than opening it, so two transfers cannot
            // share a temporary. Only EEXIST leads to another try.
            const int fd = io_.openAt(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                // Held until the descriptor is closed; it tells removeAbandonedTemporaries in
                // another transfer that this file is in use.
                io_.lock(fd, LOCK_EX | LOCK_NB);
                return fd;
            }
            if (errno != EEXIST)
                throw writeError(errno, -1, 1);
        }
        throw transfer_errors::ioError(destinationText_, describe(EEXIST));
    }

    void copyBytes(int input, int output, off_t expectedSize) {
        std::vector<char> buffer(chunkSize);
        auto written = off_t{0};
        while (true) {
            const ssize_t got = io_.read(input, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw transfer_errors::sourceUnreadable(sourceText_, describe(errno));
            }
            if (got == 0)
                return;
            // A write may take only part of the buffer, so the rest is offered again from where it
            // stopped.
            for (ssize_t done = 0; done < got;) {
                const ssize_t put =
                    io_.write(output, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0) {
                    if (errno == EINTR)
                        continue;
                    // The remainder lets writeError judge the space: with 3 MiB expected and 1 MiB
                    // written, 2 MiB are still needed.
                    throw writeError(errno, output, expectedSize - written);
                }
                done += put;
                written += put;
            }
        }
    }

    // Some file systems answer a full card with EPERM or EIO, so a failed write is also judged
    // by the space left.
    TransferError writeError(int error, int output, off_t bytesStillNeeded) {
        if (isOneOf(error, {ENOSPC, EDQUOT}))
            return transfer_errors::cardFull(destinationText_);
        if (isOneOf(error, {EROFS, EACCES}))
            return transfer_errors::cardReadOnly(destinationText_);
        // With 100 free blocks of 4096 bytes, 409600 bytes are left; if 2097152 are needed, the
        // card counts as full whatever the error said. The need is raised to at least 1, so zero
        // free space counts as full even when nothing more is expected.
        struct statvfs space {};
        if (output >= 0 && io_.fstatvfs(output, &space) == 0 &&
            static_cast<unsigned long long>(space.f_bavail) * space.f_frsize <
                static_cast<unsigned long long>(std::max<off_t>(bytesStillNeeded, 1)))
            return transfer_errors::cardFull(destinationText_);
        // Tested after the space check, because EPERM may also come from a full card.
        if (error == EPERM)
            return transfer_errors::cardReadOnly(destinationText_);
        return transfer_errors::ioError(destinationText_, describe(error));
    }

    void publish(int folder, const std::string& temporary, const std::string& name) {
        if (io_.renameNoReplace(folder, temporary.c_str(), name.c_str()) == 0)
            return;
        if (errno == EEXIST)
            throw transfer_errors::destinationExists(destinationText_);
        // These codes mean the exclusive rename is not supported here, which the fallback can work
        // around; others are real failures.
        if (!isOneOf(errno, {EINVAL, ENOSYS, ENOTSUP}))
            throw writeError(errno, -1, 1);
        publishWithoutRenameFlag(folder, temporary, name);
    }

    // For file systems without an exclusive rename: a hard link cannot replace either, and where
    // there are no hard links (FAT) the name is first claimed with an exclusive create.
    void publishWithoutRenameFlag(int folder, const std::string& temporary,
                                  const std::string& name) {
        if (io_.linkAt(folder, temporary.c_str(), name.c_str()) == 0) {
            // Both names now lead to the same file, so removing the temporary one leaves the photo
            // whole.
            io_.unlinkAt(folder, temporary.c_str());
            return;
        }
        if (errno == EEXIST)
            throw transfer_errors::destinationExists(destinationText_);
        if (!isOneOf(errno, {EPERM, ENOTSUP, ENOSYS, EMLINK, EXDEV}))
            throw writeError(errno, -1, 1);

        // O_EXCL lets only one creator have the name; a photo that is already there is refused,
        // not overwritten.
        const int claim = io_.openAt(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (claim < 0) {
            if (errno == EEXIST)
                throw transfer_errors::destinationExists(destinationText_);
            throw writeError(errno, -1, 1);
        }
        io_.close(claim);
        // A plain rename replaces its target, which here is the empty claim just made.
        if (io_.renameAt(folder, temporary.c_str(), name.c_str()) != 0) {
            // Saved first, since unlinkAt may change errno. The claim is removed so that no empty
            // file stays under the photo's name.
            const int error = errno;
            io_.unlinkAt(folder, name.c_str());
            throw writeError(error, -1, 1);
        }
    }

    PosixIo& io_;
    const std::string& sourceText_;
    const std::string& destinationText_;
    int input_ = -1;
    struct stat sourceInfo_ {};
};

} // namespace

CardFileCopy::CardFileCopy(DriveTable drives, PosixIo& io) : drives_(std::move(drives)), io_(io) {}

std::filesystem::path CardFileCopy::resolveSource(const std::string& source) const {
    // A source without a drive letter is taken as a native path unchanged; only drive-letter paths
    // go through the drive table.
    if (!startsWithDriveLetter(source))
        return source.empty() ? throw transfer_errors::sourceMissing(source)
                              : std::filesystem::path(source);
    const auto parsed = parseDrivePath(source);
    if (!parsed)
        throw transfer_errors::sourceMissing(source);
    const auto native = drives_.resolve(*parsed);
    if (!native)
        throw transfer_errors::driveNotFound(source, drives_.folder().string());
    return *native;
}

// Unlike a source, a destination must parse as a drive path; a native path is not accepted in its
// place.
std::filesystem::path CardFileCopy::resolveDestination(const std::string& destination) const {
    const auto parsed = parseDrivePath(destination);
    if (!parsed)
        throw transfer_errors::invalidDestination(destination);
    const auto native = drives_.resolve(*parsed);
    if (!native)
        throw transfer_errors::driveNotFound(destination, drives_.folder().string());
    return *native;
}

void CardFileCopy::copy(const std::string& source, const std::string& destination) {
    CopyJob job(io_, source, destination);
    // The destination is resolved only after the source has opened, so when both are wrong the
    // error is about the source.
    job.openSource(resolveSource(source));
    job.writeTo(resolveDestination(destination));
}
