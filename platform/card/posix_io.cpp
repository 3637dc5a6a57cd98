/*
 * Passes the card copy's requests to Linux, mostly as one system call each with its result and
 * errno untouched. Some answers are pieced together from several calls: the file system's name
 * from the mount table, a vanished disk from sysfs, cached pages from a short-lived mapping, and
 * folder listings from a duplicated descriptor. Where these cannot find out, they fall back to a
 * plain value such as an empty result, false or -1. Nothing is remembered between calls, so each
 * depends only on the descriptors and names it is given.
 */
#include "platform/card/posix_io.h"

#include "platform/card/fuse_driver_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

int PosixIo::open(const char* path, int flags) {
    // With O_CLOEXEC a program started from this process does not inherit the descriptor; it would
    // otherwise keep the file open and any flock on it held.
    return ::open(path, flags | O_CLOEXEC);
}

int PosixIo::openAt(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags | O_CLOEXEC, mode);
}

int PosixIo::stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}

int PosixIo::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int PosixIo::fstatAt(int dirFd, const char* name, struct stat* info, int flags) {
    return ::fstatat(dirFd, name, info, flags);
}

int PosixIo::fstatvfs(int fd, struct statvfs* info) {
    return ::fstatvfs(fd, info);
}

long PosixIo::fileSystemType(int fd) {
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 ? static_cast<long>(info.f_type) : 0;
}

std::string PosixIo::fileSystemName(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {};
    // Written the way the third field of mountinfo shows it: major 8 and minor 17 become "8:17".
    const std::string device =
        std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, mountedDevice;
        fields >> id >> parent >> mountedDevice;
        // The number of optional fields before " - " varies, so the type is found by the separator
        // and not by counting. In "36 25 8:17 / /media/card rw shared:1 - vfat /dev/sdb1 rw" the
        // device is 8:17 and the type is vfat.
        const auto separator = line.find(" - ");
        if (mountedDevice != device || separator == std::string::npos)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

bool PosixIo::isMountRoot(int dirFd) {
    struct statx mount {};
    // AT_EMPTY_PATH asks about dirFd itself. The mask says whether the kernel reports this
    // attribute at all; without that test, a kernel that does not know it would seem to answer
    // "not a mount root".
    if (::statx(dirFd, "", AT_EMPTY_PATH, 0, &mount) == 0 &&
        (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat self {
    }, parent{};
    if (::fstat(dirFd, &self) != 0 || ::fstatat(dirFd, "..", &parent, 0) != 0)
        return true;
    // A mounted folder's parent lies on another device. The topmost root is its own parent, so
    // there the inode numbers are equal instead.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// A disk's entry in sysfs goes with the disk; a reader whose card is taken out keeps its entry
// but reports the size 0.
bool PosixIo::diskGone(int fd) {
    struct stat info {};
    struct stat sysfs {};
    // FUSE, tmpfs and other file systems without a disk have device numbers of major 0.
    if (::fstat(fd, &info) != 0 || major(info.st_dev) == 0 || ::stat("/sys/dev/block", &sysfs) != 0)
        return false;
    const std::string disk = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                             std::to_string(minor(info.st_dev));
    struct stat entry {};
    // Only a missing entry means the disk has gone; another error says nothing about it.
    if (::stat(disk.c_str(), &entry) != 0)
        return errno == ENOENT;
    std::ifstream size(disk + "/size");
    unsigned long long sectors = 1;
    // The read must succeed as well as give 0, so a size that cannot be opened or parsed does not
    // count as a card taken out.
    return size >> sectors && sectors == 0;
}

ssize_t PosixIo::read(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t PosixIo::write(int fd, const void* buffer, size_t size) {
    return ::write(fd, buffer, size);
}

int PosixIo::setModificationTime(int fd, const struct timespec& time) {
    // The first entry is the access time, which UTIME_OMIT leaves as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::futimens(fd, times);
}

int PosixIo::fsync(int fd) {
    return ::fsync(fd);
}

int PosixIo::startWriteBack(int fd, off_t offset, off_t size) {
    return ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

int PosixIo::finishWriteBack(int fd, off_t offset, off_t size) {
    // Waiting first lets write-back already under way finish, so pages changed since it began are
    // written too. Neither the file's metadata nor the disk's own write cache is flushed by this,
    // so it does not replace fsync.
    return ::sync_file_range(fd, offset, size,
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                 SYNC_FILE_RANGE_WAIT_AFTER);
}

int PosixIo::dropCache(int fd, off_t offset, off_t size) {
    return ::posix_fadvise(fd, offset, size, POSIX_FADV_DONTNEED);
}

int PosixIo::cachedPages(int fd, off_t offset, off_t size) {
    if (size <= 0)
        return 0;
    const off_t page = ::sysconf(_SC_PAGESIZE);
    // mmap takes only offsets on a page boundary, so the range grows downwards to one. With
    // 4096-byte pages, offset 5000 and size 100 give start 4096, length 1004 and one page to look
    // at.
    const off_t start = offset - offset % page;
    const auto length = static_cast<std::size_t>(size + (offset - start));
    // Mapping a file does not read it in, so asking does not raise the count.
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start);
    if (mapped == MAP_FAILED)
        return -1;
    std::vector<unsigned char> pages((length + static_cast<std::size_t>(page) - 1) /
                                     static_cast<std::size_t>(page));
    // Stays -1 if mincore fails, so that "unknown" is not taken for "nothing cached".
    int cached = -1;
    if (::mincore(mapped, length, pages.data()) == 0)
        cached = static_cast<int>(
            std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
    ::munmap(mapped, length);
    return cached;
}

int PosixIo::setDirectReads(int fd, bool direct) {
    // F_SETFL sets the status flags as a whole, so the present ones are fetched first and only
    // O_DIRECT is changed. They belong to the open file, so duplicates of fd see the change too.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    return ::fcntl(fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT);
}

int PosixIo::setBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int PosixIo::duplicate(int fd) {
    // The copy shares the read position, status flags and flock of the original; closing one of
    // them does not release the lock while the other is open.
    return ::dup(fd);
}

ssize_t PosixIo::readAt(int fd, void* buffer, size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}

off_t PosixIo::seek(int fd, off_t offset) {
    return ::lseek(fd, offset, SEEK_SET);
}

int PosixIo::close(int fd) {
    // Linux frees the descriptor even when close reports EINTR, so it must not be tried again: the
    // number may already belong to another file.
    return ::close(fd);
}

off_t PosixIo::endOf(int fd) {
    // This moves the read position to the end, so a later read() needs a seek first; readAt is not
    // affected.
    return ::lseek(fd, 0, SEEK_END);
}

int PosixIo::openDriverDevice(int fd) {
    return openFuseDriverDevice(fd);
}

void PosixIo::syncEverything() {
    ::sync();
}

int PosixIo::renameNoReplace(int dirFd, const char* from, const char* to) {
    // The check for an existing name and the rename are one step, so no other program can slip a
    // file in between. An existing target gives EEXIST, and a file system without this flag gives
    // EINVAL.
    return ::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE);
}

int PosixIo::renameAt(int dirFd, const char* from, const char* to) {
    return ::renameat(dirFd, from, dirFd, to);
}

int PosixIo::linkAt(int dirFd, const char* from, const char* to) {
    // Like renameNoReplace this fails with EEXIST on an existing target, but on success both names
    // remain until one is unlinked.
    return ::linkat(dirFd, from, dirFd, to, 0);
}

int PosixIo::unlinkAt(int dirFd, const char* name) {
    return ::unlinkat(dirFd, name, 0);
}

int PosixIo::lock(int fd, int operation) {
    return ::flock(fd, operation);
}

int PosixIo::lockRange(int fd, int command, struct flock* range) {
    return ::fcntl(fd, command, range);
}

std::vector<std::string> PosixIo::listFolder(int dirFd) {
    std::vector<std::string> names;
    // closedir also closes the descriptor behind the stream, so it gets a copy and dirFd stays
    // open for the caller. The copy shares dirFd's read position, hence the rewind: without it a
    // second listing would start where the last one stopped.
    const int copy = ::dup(dirFd);
    if (copy < 0)
        return names;
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

FolderLayout PosixIo::folderLayout(int dirFd) {
    FolderLayout layout;
    const int copy = ::dup(dirFd);
    if (copy < 0)
        return layout;
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
        ::close(copy);
        return layout;
    }
    ::rewinddir(folder);
    // Each entry's offset is where the next one starts.
    std::uint64_t start = 0;
    while (const dirent* entry = ::readdir(folder)) {
        // Unlike in listFolder, "." and ".." stay in, since they take up places as well. If the
        // entries' d_off values are 32, 64 and 160, the starts are 0, 32 and 64, and the layout's
        // end is 160.
        layout.places.push_back({entry->d_name, start});
        start = static_cast<std::uint64_t>(entry->d_off);
    }
    layout.end = start;
    ::closedir(folder);
    return layout;
}

void PosixIo::sleep(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}
