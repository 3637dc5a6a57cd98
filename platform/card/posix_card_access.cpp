#include "platform/card/posix_card_access.h"

#include "platform/card/card_finder.h"
#include "platform/card/chunk_buffer.h"
#include "platform/card/posix_failures.h"
#include "platform/card/system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// The largest file FAT can hold: its sizes are 32 bits.
constexpr std::uint64_t fatFileLimit = (std::uint64_t{1} << 32) - 1;
// fusefat writes files of up to 2 GiB, and refuses any write past that with EPERM.
constexpr std::uint64_t fusefatFileLimit = std::uint64_t{1} << 31;
// Reads of the device's cache state, a window at a time.
constexpr off_t cacheWindow = off_t{1} << 30;
constexpr int dropAttempts = 3;
constexpr long fuseMagic = 0x65735546;
constexpr long msdosMagic = 0x4d44; // vfat and msdos

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class HeldFile : public AbandonedHold {
public:
    HeldFile(PosixIo& io, int fd) : fd_(io, fd) {}

private:
    FileDescriptor fd_;
};

} // namespace

int FileDescriptor::release() {
    return std::exchange(fd_, -1);
}

void FileDescriptor::reset(int fd) {
    close();
    fd_ = fd;
}

int FileDescriptor::close() {
    const int result = fd_ >= 0 ? io_.close(fd_) : 0;
    fd_ = -1;
    return result;
}

PosixCardAccess::PosixCardAccess(const DriveTable& drives, PosixIo& io)
    : drives_(drives), io_(io), input_(io, -1), folder_(io, -1), writer_(io, -1), holder_(io, -1),
      reader_(io, -1), device_(io, -1) {}

std::filesystem::path PosixCardAccess::resolve(const DrivePath& path) const {
    if (const auto native = drives_.resolve(path))
        return *native;
    const auto target = drives_.target(path.letter);
    CardFailed missing(CardFault::DriveNotFound);
    missing.letter = path.letter;
    missing.place = target ? target->string() : std::string{};
    missing.mappable = true;
    // Something is there that is no folder: a file, or links that lead round in a circle.
    struct stat there {};
    if (target && io_.stat(target->c_str(), &there) == 0) {
        if (!S_ISDIR(there.st_mode))
            missing.detail = errnoText(ENOTDIR);
    } else if (target && errno != ENOENT) {
        missing.detail = errnoText(errno);
    }
    throw missing;
}

std::uint64_t PosixCardAccess::openSource(const std::string& text) {
    std::filesystem::path source = text;
    if (text.empty())
        throw CardFailed(CardFault::NotFound);
    if (startsWithDriveLetter(text)) {
        const auto parsed = parseDrivePath(text);
        if (!parsed)
            throw CardFailed(CardFault::NotFound);
        source = resolve(*parsed);
    }
    if (io_.stat(source.c_str(), &sourceInfo_) != 0)
        throw posixSourceFailure(errno);
    if (!S_ISREG(sourceInfo_.st_mode))
        throw CardFailed(CardFault::NotAFile);
    // Non-blocking, so a FIFO swapped in after the check cannot hang the open.
    input_.reset(io_.open(source.c_str(), O_RDONLY | O_NONBLOCK));
    if (input_.get() < 0 || io_.fstat(input_.get(), &sourceInfo_) != 0)
        throw posixSourceFailure(errno);
    if (!S_ISREG(sourceInfo_.st_mode))
        throw CardFailed(CardFault::NotAFile);
    // A regular file's reads never wait, so this only tidies the descriptor: its failure is
    // no failure of the copy.
    io_.setBlocking(input_.get());
    return static_cast<std::uint64_t>(sourceInfo_.st_size);
}

std::size_t PosixCardAccess::readSource(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = io_.read(input_.get(), buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw CardFailed(CardFault::Other, errnoText(errno));
    }
}

SourceLook PosixCardAccess::lookAtSourceAgain() {
    struct stat now {};
    if (io_.fstat(input_.get(), &now) != 0)
        throw CardFailed(CardFault::Other, errnoText(errno));
    return {static_cast<std::uint64_t>(now.st_size),
            sameTime(now.st_mtim, sourceInfo_.st_mtim) &&
                sameTime(now.st_ctim, sourceInfo_.st_ctim)};
}

void PosixCardAccess::rewindSource() {
    if (io_.seek(input_.get(), 0) != 0)
        throw CardFailed(CardFault::Other, errnoText(errno));
}

// Each folder below the letter's is opened without following links: one that leads off the
// card would have the photo saved elsewhere and reported as saved.
void PosixCardAccess::openCameraFolder(const DrivePath& folder) {
    const std::filesystem::path root = resolve(DrivePath{folder.letter, {}});
    const std::size_t last = folder.components.empty() ? 0 : folder.components.size() - 1;
    folderPath_ = root;
    for (const std::string& name : folder.components)
        folderPath_ /= name;
    FileDescriptor rootFd(io_, io_.open(root.c_str(), O_RDONLY | O_DIRECTORY));
    if (rootFd.get() < 0)
        throw posixFolderFailure(errno, last);
    folder_.reset(io_.duplicate(rootFd.get()));
    if (folder_.get() < 0)
        throw posixFolderFailure(errno, last);
    for (std::size_t depth = 0; depth < folder.components.size(); ++depth) {
        std::string name = folder.components[depth];
        const int child = openChildFolder(folder_.get(), name);
        if (child >= 0) {
            folder_.reset(child);
            continue;
        }
        const int error = errno;
        CardFailed failure = posixFolderFailure(error, depth);
        // Without DCIM, a folder that is no file system's own root is an empty mount point, or
        // a folder on the computer: no card in either. With DCIM it is some card's copy.
        if (error == ENOENT && depth == 0 && !io_.isMountRoot(rootFd.get())) {
            failure.fault =
                io_.listFolder(rootFd.get()).empty() ? CardFault::NotInserted : CardFault::NotACard;
            failure.letter = folder.letter;
            failure.place = root.string();
        } else if (error == ENOENT) {
            failure.fault = CardFault::FolderMissing;
            failure.place = folderPath_.string();
        } else if (struct stat named{};
                   io_.fstatAt(folder_.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(named.st_mode))
                failure.fault = CardFault::FolderIsLink;
            else if (!S_ISDIR(named.st_mode))
                failure.fault = CardFault::FolderIsFile;
        }
        folder_.close();
        throw failure;
    }
    learnFileSystem();
}

// FAT ignores case, and the card finder does too; elsewhere a folder of the name in other
// letters is the one a phone would have made. The name becomes the one found.
int PosixCardAccess::openChildFolder(int parent, std::string& name) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
    const int fd = io_.openAt(parent, name.c_str(), flags, 0);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    for (const std::string& entry : io_.listFolder(parent))
        if (sameIgnoringCase(entry, name)) {
            name = entry;
            return io_.openAt(parent, entry.c_str(), flags, 0);
        }
    errno = ENOENT;
    return -1;
}

// What the card's file system can hold, and how it publishes, from the mount table.
void PosixCardAccess::learnFileSystem() {
    const std::string type = io_.fileSystemName(folder_.get());
    const auto dot = type.find('.');
    const std::string driver = dot == std::string::npos ? type : type.substr(dot + 1);
    if (driver == "vfat" || driver == "msdos" || driver == "umsdos" || driver == "fusefat") {
        fileSystem_.largestFile = fatFileLimit;
        fileSystem_.name = "FAT";
    }
    // fusefat answers an exclusive rename with EINVAL and has no hard links; asking costs
    // two scans of the folder. It passes no flush on to its device either.
    const bool fusefat = driver == "fusefat";
    publishesUnderLock_ = fusefat;
    flushesStopAtDriver_ = fusefat;
    if (fusefat) {
        fileSystem_.driverLargestFile = fusefatFileLimit;
        fileSystem_.driver = driver;
    }
}

std::vector<std::string> PosixCardAccess::names() {
    return folder_.get() >= 0 ? io_.listFolder(folder_.get()) : std::vector<std::string>{};
}

bool PosixCardAccess::exists(const std::string& name) {
    struct stat info {};
    if (io_.fstatAt(folder_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        throw failure(errno);
    return false;
}

std::optional<std::uint64_t> PosixCardAccess::freeSpace() {
    struct statvfs space {};
    if (io_.fstatvfs(folder_.get(), &space) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

// Only a regular file, opened without following links and without blocking, and only when no
// running transfer holds its lock.
std::unique_ptr<AbandonedHold> PosixCardAccess::holdAbandoned(const std::string& name) {
    const int folder = folder_.get();
    struct stat named {};
    if (io_.fstatAt(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
        return nullptr;
    FileDescriptor file(io_,
                        io_.openAt(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0));
    struct stat opened {};
    if (file.get() < 0 || io_.fstat(file.get(), &opened) != 0 || !sameFile(named, opened))
        return nullptr;
    if (io_.lock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    // Its writer may have published it, and the name been taken anew, before the lock.
    if (io_.fstatAt(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(named, opened))
        return nullptr;
    return std::make_unique<HeldFile>(io_, file.release());
}

bool PosixCardAccess::readsWhole(const std::string& name) {
    FileDescriptor file(
        io_, io_.openAt(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
    struct stat info {};
    if (file.get() < 0 || io_.fstat(file.get(), &info) != 0)
        return false;
    ChunkBuffer chunk;
    std::uint64_t total = 0;
    while (true) {
        const ssize_t got = io_.read(file.get(), chunk.data(), ChunkBuffer::size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
    }
    return total == static_cast<std::uint64_t>(info.st_size);
}

bool PosixCardAccess::isEmptyFile(const std::string& name) {
    struct stat info {};
    return io_.fstatAt(folder_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && info.st_size == 0;
}

void PosixCardAccess::finishAbandoned(const std::string& from, const std::string& to) {
    io_.renameAt(folder_.get(), from.c_str(), to.c_str());
}

void PosixCardAccess::removeAbandoned(const std::string& name) {
    io_.unlinkAt(folder_.get(), name.c_str());
}

// The temporary's name is the photo's, so a second transfer of the same name is refused here.
// A second descriptor holds its lock until it is published. A FUSE driver shows the new bytes
// to a reader only once their writer has closed, so the file is read back through a third one
// opened then, and the holder, which only locks, shares the writer's open file: in a nearly
// full FAT folder every open by name scans the whole folder.
void PosixCardAccess::createTemporary(const std::string& name) {
    if (io_.fileSystemType(folder_.get()) == msdosMagic)
        fillSlotsAhead();
    try {
        openTemporary(name);
    } catch (...) {
        removeFillers();
        throw;
    }
}

// vfat gives the temporary's entry, and then the photo's that the rename adds, the folder's
// first free slots; empty files take the slots ahead until both fall into one sector, which a
// card writes whole. Locked, so that another transfer's clean-up leaves them.
void PosixCardAccess::fillSlotsAhead() {
    const int folder = folder_.get();
    const std::size_t needed = fillersBeforeTemporary(io_.folderLayout(folder));
    for (int number = 0; fillers_.size() < needed && number < 100; ++number) {
        const std::string name =
            "PL0000" + std::to_string(number / 10) + std::to_string(number % 10) + ".TMP";
        auto filler = std::make_unique<FileDescriptor>(
            io_, io_.openAt(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        if (filler->get() < 0) {
            if (errno == EEXIST)
                continue;
            return; // Without them the photo is published all the same, as anywhere else.
        }
        io_.lock(filler->get(), LOCK_EX | LOCK_NB);
        fillers_.emplace_back(name, std::move(filler));
    }
}

// Empty, they hold no clusters: removing them never touches a photo's.
void PosixCardAccess::removeFillers() noexcept {
    for (auto& [name, filler] : fillers_)
        io_.unlinkAt(folder_.get(), name.c_str());
    fillers_.clear();
}

void PosixCardAccess::openTemporary(const std::string& name) {
    const int folder = folder_.get();
    writer_.reset(io_.openAt(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (writer_.get() < 0)
        throw failure(errno);
    temporary_ = name;
    readWhileWriting_ = io_.fileSystemType(writer_.get()) != fuseMagic;
    holder_.reset(readWhileWriting_
                      ? io_.openAt(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0)
                      : io_.duplicate(writer_.get()));
    // Taken by another transfer's clean-up in the instant before our lock: it removes it.
    // Where the file system has no locks, no clean-up can take it either.
    if (holder_.get() < 0 ||
        (io_.lock(holder_.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
        temporary_.clear();
        throw CardFailed(CardFault::Exists);
    }
    struct stat written {
    }, held{}, named{};
    if (io_.fstat(writer_.get(), &written) != 0 || io_.fstat(holder_.get(), &held) != 0 ||
        io_.fstatAt(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(written, named) || !sameFile(held, named)) {
        temporary_.clear();
        throw CardFailed(CardFault::Exists);
    }
    readBack_ =
        std::make_unique<PosixReadBack>(io_, writer_.get(), readWhileWriting_ ? holder_.get() : -1);
}

void PosixCardAccess::write(char* buffer, std::size_t size, std::uint64_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = io_.write(writer_.get(), buffer + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // Some drivers answer EPERM at FAT's limit.
            if (errno == EPERM &&
                offset + size > std::min(fatFileLimit, fileSystem_.driverLargestFile))
                throw CardFailed(CardFault::TooLarge);
            throw failure(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    // The card starts writing while the next chunk is read, so the final flush is short.
    const auto start = static_cast<off_t>(offset);
    io_.startWriteBack(writer_.get(), start, static_cast<off_t>(size));
    readBack_->writtenUpTo(start + static_cast<off_t>(size));
}

// vfat's flush of a file writes its entry, with the start cluster and size, before the FAT that
// chains those clusters: a cut between the two leaves a temporary whose removal makes the driver
// turn the card read-only. The folder's flush writes the FAT first, while the entry still says
// empty, so a cut leaves at worst clusters that no file holds.
void PosixCardAccess::finishWriting(std::uint64_t /*size*/) {
    // Keeping the date is a courtesy; a card that cannot store it still gets the photo.
    io_.setModificationTime(writer_.get(), sourceInfo_.st_mtim);
    if (io_.fsync(folder_.get()) != 0 && errno != EINVAL)
        throw failure(errno);
    if (io_.fsync(writer_.get()) != 0)
        throw failure(errno);
}

CardReadBack PosixCardAccess::readBack(CopyProgress& progress, std::uint64_t size) {
    if (!readWhileWriting_) {
        // What the driver shows only once the file is closed is read through a new
        // descriptor; the holder keeps the lock meanwhile.
        if (writer_.close() != 0)
            throw failure(errno);
        reader_.reset(
            io_.openAt(folder_.get(), temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
        if (reader_.get() < 0)
            throw failure(errno);
    }
    const bool deviceUncached = !flushesStopAtDriver_ || flushDriverDevice();
    if (const int error = readBack_->finish(reader_.get(), progress, size); error != 0)
        throw failure(error);
    if (writer_.close() != 0)
        throw failure(errno);
    // Closed while the file has its first name: a FUSE driver finds a file by its name on each
    // close, and in a nearly full FAT folder the new name is one more scan.
    reader_.close();
    return {readBack_->verified(), readBack_->digest(), readBack_->fromCard() && deviceUncached};
}

// A driver that passes no flush on leaves what it wrote in the system's cache of its device, and
// reads it back from there: the device itself is flushed, and its cache emptied, so that the
// read-back reaches the card. Returns whether the cache was shown empty.
bool PosixCardAccess::flushDriverDevice() {
    device_.reset(io_.openDriverDevice(folder_.get()));
    if (device_.get() < 0) {
        // The card gets the photo all the same, but what is read back may come from memory.
        io_.syncEverything();
        return false;
    }
    if (io_.fsync(device_.get()) != 0)
        throw failure(errno);
    for (int attempt = 0; attempt < dropAttempts; ++attempt) {
        io_.dropCache(device_.get(), 0, 0);
        if (deviceCachedPages() == 0)
            return true;
    }
    return false;
}

// Pages of the whole device: which of them hold the photo only the driver knows. -1: unknown.
long PosixCardAccess::deviceCachedPages() {
    const off_t end = io_.endOf(device_.get());
    if (end < 0)
        return -1;
    long cached = 0;
    for (off_t offset = 0; offset < end; offset += cacheWindow) {
        const int pages =
            io_.cachedPages(device_.get(), offset, std::min(cacheWindow, end - offset));
        if (pages < 0)
            return -1;
        cached += pages;
    }
    return cached;
}

ExclusivePublication PosixCardAccess::publishExclusively(const std::string& photo) {
    if (publishesUnderLock_)
        return ExclusivePublication::NotOffered;
    const int folder = folder_.get();
    const char* temporary = temporary_.c_str();
    if (io_.renameNoReplace(folder, temporary, photo.c_str()) == 0)
        return ExclusivePublication::Published;
    if (errno == EEXIST)
        return ExclusivePublication::NameTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw failure(errno);
    // A hard link cannot replace either.
    if (io_.linkAt(folder, temporary, photo.c_str()) == 0) {
        // Should this fail, the next transfer's clean-up removes the second name.
        io_.unlinkAt(folder, temporary);
        return ExclusivePublication::Published;
    }
    if (errno == EEXIST)
        return ExclusivePublication::NameTaken;
    const int error = errno;
    if (error != EPERM && error != ENOTSUP && error != ENOSYS && error != EMLINK && error != EXDEV)
        throw failure(error);
    return ExclusivePublication::NotOffered;
}

// Held until the folder's descriptor is closed.
bool PosixCardAccess::tryLockFolder() {
    if (io_.lock(folder_.get(), LOCK_EX | LOCK_NB) == 0) {
        holdsFolderLock_ = true;
        return true;
    }
    return errno != EWOULDBLOCK && errno != EINTR;
}

// The steps are shown as a read lock over the folder's first bytes, one byte a step: a lock
// beside the flock, kept by the system as the flock is, and gone with the holder's descriptor
// as the flock is, so a holder that ended shows nothing. Nothing of it reaches the card.
void PosixCardAccess::stepUnderLock() {
    if (!holdsFolderLock_)
        return;
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = static_cast<off_t>(++stepsUnderLock_);
    io_.lockRange(folder_.get(), F_OFD_SETLK, &range);
}

std::optional<std::uint64_t> PosixCardAccess::lockHolderSteps() {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (io_.lockRange(folder_.get(), F_OFD_GETLK, &probe) != 0 || probe.l_type != F_RDLCK ||
        probe.l_start != 0 || probe.l_len <= 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(probe.l_len);
}

void PosixCardAccess::pause(std::chrono::milliseconds time) {
    io_.sleep(time);
}

void PosixCardAccess::renameTemporary(const std::string& photo) {
    if (io_.renameAt(folder_.get(), temporary_.c_str(), photo.c_str()) != 0)
        throw failure(errno);
}

// Removed without truncating first: a file system that just ran full may damage itself when a
// full file is shortened.
void PosixCardAccess::discardTemporary() noexcept {
    readBack_.reset();
    if (!temporary_.empty())
        io_.unlinkAt(folder_.get(), temporary_.c_str());
    removeFillers();
}

// vfat's rename writes the new entry without the file's start cluster and size; only the
// renamed file's own flush writes them, so a card pulled before the kernel's write-back would
// hold an empty photo. The holder is still open on the renamed file.
std::optional<std::string> PosixCardAccess::confirm() {
    readBack_.reset();
    reader_.close();
    const bool photoFlushed = io_.fsync(holder_.get()) == 0 || errno == EINVAL;
    const int photoError = errno;
    stepUnderLock();
    holder_.close();
    const bool folderFlushed = io_.fsync(folder_.get()) == 0 || errno == EINVAL;
    const int folderError = errno;
    stepUnderLock();
    // The photo stands: the fillers may go. A cut before that leaves empty files, which the
    // next transfer removes.
    if (!fillers_.empty()) {
        removeFillers();
        io_.fsync(folder_.get());
    }
    if (!photoFlushed)
        return errnoText(photoError);
    if (!folderFlushed)
        return errnoText(folderError);
    // The rename, too, reaches the card only through its device.
    if (flushesStopAtDriver_) {
        FileDescriptor device(io_, device_.release());
        if (device.get() < 0)
            io_.syncEverything();
        else if (io_.fsync(device.get()) != 0)
            return errnoText(errno);
    }
    return std::nullopt;
}

// A card pulled out answers EIO too, and then its folder is gone, or its disk: a kernel
// driver may still show the folder from its cache.
CardFailed PosixCardAccess::failure(int error) const {
    if (error == EIO && cardGone())
        return CardFailed(CardFault::Gone);
    return posixCardFailure(error);
}

// The requests of a card being pulled fail a moment before the system takes its disk away, so
// the disk is given a second to go.
bool PosixCardAccess::cardGone() const {
    for (int look = 0;; ++look) {
        struct stat folder {};
        if (io_.stat(folderPath_.c_str(), &folder) != 0 ||
            (folder_.get() >= 0 && io_.diskGone(folder_.get())))
            return true;
        if (look == 20)
            return false;
        io_.sleep(std::chrono::milliseconds(50));
    }
}
