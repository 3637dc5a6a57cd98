#pragma once

#include "platform/card/posix_io.h"
#include "tests/support/fault_plan.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The real system calls, with the failures of the plan switched on.
class FaultyIo : public PosixIo, public FaultPlan {
public:
    // Switches for file systems that lack an exclusive rename or hard links.
    int renameNoReplaceError = 0;
    int linkError = 0;

    // A file system without reads past the cache, or one that refuses them for some reads.
    bool directReadsRefused = false;
    int directReadError = 0;
    // What the cache says of the temporary's pages after they are dropped: -1 for unknown.
    std::optional<int> cachedPagesLeft;
    // Bytes of the temporary read back, and how many of them through the cache.
    std::size_t bytesReadBack = 0, bytesReadBackCached = 0;

    // dup fails with this error, as in a process with no descriptor left.
    int duplicateError = 0;
    // The card is served through FUSE, which shows a file's new bytes only once it is closed.
    bool fuseShown = false;
    // How often a temporary was opened by its name, a folder listed, and each name looked up.
    int temporaryOpens = 0;
    int listings = 0;
    std::map<std::string, int> lookups;

    std::vector<std::string> listFolder(int dirFd) override {
        ++listings;
        return PosixIo::listFolder(dirFd);
    }

    int fstatAt(int dirFd, const char* name, struct stat* info, int flags) override {
        ++lookups[name];
        if (lookupFault != Fault::None && lookupFailsFor == name)
            return fail(lookupFault);
        return PosixIo::fstatAt(dirFd, name, info, flags);
    }

    // Whether the drive's folder is a mounted file system's root, and the mount table's type
    // of the card's file system, where the test says.
    std::optional<bool> mountRoot;
    std::string fileSystemNameShown;

    // A write that fails fails with this error number, where it is one no Fault names.
    int writeErrno = 0;

    // The device a FUSE driver is said to serve the card from; what happens to it.
    std::optional<std::filesystem::path> driverDevice;
    std::optional<int> devicePagesLeft;
    Fault deviceFlushFault = Fault::None;
    int deviceFlushes = 0, everythingSynced = 0;
    std::function<void()> onDeviceFlush;

    int openDriverDevice(int fd) override {
        if (!driverDevice)
            return PosixIo::openDriverDevice(fd);
        deviceFd_ = PosixIo::open(driverDevice->c_str(), O_RDONLY);
        return deviceFd_;
    }

    void syncEverything() override { ++everythingSynced; }

    // Whether the card's disk is gone, where the test says; or gone from the given look on, as a
    // disk the system takes away a moment after its requests failed.
    std::optional<bool> diskGoneShown;
    int diskGoneFromLook = 0;
    int diskLooks = 0;
    bool diskGone(int fd) override {
        if (diskGoneFromLook > 0)
            return ++diskLooks >= diskGoneFromLook;
        return diskGoneShown ? *diskGoneShown : PosixIo::diskGone(fd);
    }

    bool isMountRoot(int dirFd) override {
        return mountRoot ? *mountRoot : PosixIo::isMountRoot(dirFd);
    }

    std::string fileSystemName(int fd) override {
        return fileSystemNameShown.empty() ? PosixIo::fileSystemName(fd) : fileSystemNameShown;
    }

    int duplicate(int fd) override {
        if (duplicateError != 0)
            return fail(duplicateError);
        const int copy = PosixIo::duplicate(fd);
        if (copy >= 0 && isTemporary(fd)) {
            const std::lock_guard lock(temporariesMutex_);
            temporaries_.insert(copy);
        }
        return copy;
    }

    long fileSystemType(int fd) override {
        constexpr long fuseMagic = 0x65735546;
        return fuseShown ? fuseMagic : PosixIo::fileSystemType(fd);
    }

    // The names of the files created by opening them.
    std::set<std::string> createdOpen() {
        const std::lock_guard lock(temporariesMutex_);
        return createdOpen_;
    }

    int open(const char* path, int flags) override {
        if (sourceOpenFault != Fault::None && sourceOpenFailsFor == path)
            return fail(sourceOpenFault);
        const int fd = PosixIo::open(path, flags);
        // The card's folders are opened as folders; the source is the one file opened so.
        if (fd >= 0 && !(flags & O_DIRECTORY)) {
            source_ = fd;
            sourceTimes_.reset();
        }
        return fd;
    }

    int fstat(int fd, struct stat* info) override {
        const int result = PosixIo::fstat(fd, info);
        if (result != 0 || fd != source_)
            return result;
        if (sourceSizeShown)
            info->st_size = static_cast<off_t>(*sourceSizeShown);
        if (!sourceTimes_)
            sourceTimes_ = std::pair{info->st_mtim, info->st_ctim};
        if (sourceTimesFrozen)
            std::tie(info->st_mtim, info->st_ctim) = *sourceTimes_;
        return result;
    }

    int openAt(int dirFd, const char* name, int flags, mode_t mode) override {
        if (createFault != Fault::None && (flags & O_CREAT))
            return fail(createFault);
        const int fd = PosixIo::openAt(dirFd, name, flags, mode);
        if (fd >= 0 && (flags & O_CREAT))
            published_ = false;
        const std::lock_guard lock(temporariesMutex_);
        if (std::string(name).starts_with("PL"))
            ++temporaryOpens;
        if (fd >= 0 && std::string(name).starts_with("PL"))
            temporaries_.insert(fd);
        if (fd >= 0 && (flags & O_CREAT))
            createdOpen_.insert(name);
        return fd;
    }

    int stat(const char* path, struct stat* info) override {
        if (lookupFault != Fault::None && lookupFailsFor == path)
            return fail(lookupFault);
        return PosixIo::stat(path, info);
    }

    ssize_t read(int fd, void* buffer, size_t size) override {
        if (temporaryReadsEndAt && isTemporary(fd)) {
            const auto at = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_CUR));
            if (at >= *temporaryReadsEndAt)
                return 0;
            size = std::min(size, static_cast<size_t>(*temporaryReadsEndAt - at));
            return PosixIo::read(fd, buffer, size);
        }
        if (secondReadFault != Fault::None && reads_++ > 0)
            return fail(secondReadFault);
        const ssize_t got = PosixIo::read(fd, buffer, size);
        if (got > 0)
            readDone();
        return got;
    }

    ssize_t readAt(int fd, void* buffer, size_t size, off_t offset) override {
        if (readBackFault != Fault::None && isTemporary(fd))
            return fail(readBackFault);
        const bool direct = isDirect(fd);
        if (directReadError != 0 && direct)
            return fail(directReadError);
        const ssize_t got = PosixIo::readAt(fd, buffer, size, offset);
        if (got > 0 && corruptReadBack && isTemporary(fd))
            static_cast<char*>(buffer)[got / 2] ^= 0x20;
        if (got > 0 && isTemporary(fd)) {
            const std::lock_guard lock(temporariesMutex_);
            bytesReadBack += static_cast<std::size_t>(got);
            if (!direct)
                bytesReadBackCached += static_cast<std::size_t>(got);
        }
        return got;
    }

    int setDirectReads(int fd, bool direct) override {
        if (directReadsRefused && direct)
            return fail(EINVAL);
        const int result = PosixIo::setDirectReads(fd, direct);
        const std::lock_guard lock(temporariesMutex_);
        if (result == 0 && direct)
            direct_.insert(fd);
        else if (result == 0)
            direct_.erase(fd);
        return result;
    }

    int cachedPages(int fd, off_t offset, off_t size) override {
        const int cached = PosixIo::cachedPages(fd, offset, size);
        if (fd == deviceFd_ && devicePagesLeft)
            return *devicePagesLeft;
        return cachedPagesLeft && isTemporary(fd) ? *cachedPagesLeft : cached;
    }

    ssize_t write(int fd, const void* buffer, size_t size) override {
        const std::size_t allowed = allowedWrite(size);
        if (allowed == 0)
            return writeErrno != 0 ? fail(writeErrno) : fail(writeFault);
        const ssize_t put = PosixIo::write(fd, buffer, allowed);
        if (put > 0)
            bytesWritten += static_cast<std::size_t>(put);
        return put;
    }

    int fstatvfs(int fd, struct statvfs* info) override {
        const int result = PosixIo::fstatvfs(fd, info);
        const auto free = freeBytesNow();
        if (result == 0 && free) {
            info->f_frsize = 1;
            info->f_bavail = *free;
        }
        return result;
    }

    // What was flushed, in order: "folder" and "file" before the photo is published, "photo"
    // and "folder" after.
    std::vector<std::string> flushes;
    // Runs as each of them begins.
    std::function<void()> onFlush;

    int fsync(int fd) override {
        if (fd == deviceFd_) {
            ++deviceFlushes;
            if (onDeviceFlush)
                onDeviceFlush();
            return deviceFlushFault != Fault::None ? fail(deviceFlushFault) : PosixIo::fsync(fd);
        }
        struct stat info {};
        const bool folder = PosixIo::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        flushes.push_back(folder ? "folder" : published_ ? "photo" : "file");
        if (onFlush)
            onFlush();
        const Fault fault = published_ ? publishedFlushFault : flushFault;
        if (fault != Fault::None)
            return fail(fault);
        const int result = PosixIo::fsync(fd);
        if (!published_ && !folder && afterFileFlush)
            afterFileFlush();
        return result;
    }

    int renameNoReplace(int dirFd, const char* from, const char* to) override {
        if (beforePublish)
            beforePublish(to);
        if (const Fault fault = nextPublishFault(); fault != Fault::None)
            return fail(fault);
        if (renameNoReplaceError != 0)
            return fail(renameNoReplaceError);
        return published(PosixIo::renameNoReplace(dirFd, from, to));
    }

    // Also the repair of what a killed transfer left, which publishes nothing of this one.
    int renameAt(int dirFd, const char* from, const char* to) override {
        const int result = PosixIo::renameAt(dirFd, from, to);
        return std::string(from).starts_with("PL") ? published(result) : result;
    }

    int close(int fd) override {
        {
            const std::lock_guard lock(temporariesMutex_);
            temporaries_.erase(fd);
            direct_.erase(fd);
            if (fd == deviceFd_)
                deviceFd_ = -1;
        }
        if (fd == source_)
            source_ = -1;
        return PosixIo::close(fd);
    }

    // Every pause between two tries, and what happens meanwhile elsewhere.
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void()> duringPause;
    void sleep(std::chrono::milliseconds time) override {
        pauses.push_back(time);
        PosixIo::sleep(time);
        if (duringPause)
            duringPause();
    }

    // Tries to lock a folder.
    int folderLockTries = 0;
    int lock(int fd, int operation) override {
        struct stat info {};
        if (PosixIo::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
            ++folderLockTries;
        return PosixIo::lock(fd, operation);
    }

    int linkAt(int dirFd, const char* from, const char* to) override {
        return linkError != 0 ? fail(linkError) : published(PosixIo::linkAt(dirFd, from, to));
    }

private:
    int published(int result) {
        published_ = published_ || result == 0;
        return result;
    }

    static int fail(int error) {
        errno = error;
        return -1;
    }
    static int fail(Fault fault) {
        switch (fault) {
        case Fault::AccessDenied:
            return fail(EACCES);
        case Fault::ReadOnly:
            return fail(EROFS);
        case Fault::DiskFull:
            return fail(ENOSPC);
        case Fault::NotPermitted:
            return fail(EPERM);
        case Fault::DeviceGone:
            return fail(ENODEV);
        case Fault::InUse:
            return fail(EBUSY);
        case Fault::NameTooLong:
            return fail(ENAMETOOLONG);
        case Fault::LinkLoop:
            return fail(ELOOP);
        case Fault::FileTooLarge:
            return fail(EFBIG);
        case Fault::Io:
        case Fault::None:
            break;
        }
        return fail(EIO);
    }

    int reads_ = 0;
    bool published_ = false;
    int deviceFd_ = -1;
    int source_ = -1;
    std::optional<std::pair<struct timespec, struct timespec>> sourceTimes_;
    // The card is read back on a thread of its own.
    bool isTemporary(int fd) {
        const std::lock_guard lock(temporariesMutex_);
        return temporaries_.contains(fd);
    }

    bool isDirect(int fd) {
        const std::lock_guard lock(temporariesMutex_);
        return direct_.contains(fd);
    }

    std::mutex temporariesMutex_;
    std::set<int> temporaries_, direct_;
    std::set<std::string> createdOpen_;
};
