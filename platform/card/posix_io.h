#pragma once

#include "platform/card/fat_slots.h"

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <vector>

struct flock;

// The system calls the card copy makes, one virtual each, so tests can make any of them fail.
// Each returns what the system call returns and leaves errno as it sets it.
class PosixIo {
public:
    virtual ~PosixIo() = default;

    virtual int open(const char* path, int flags);
    virtual int openAt(int dirFd, const char* name, int flags, mode_t mode);
    virtual int stat(const char* path, struct stat* info);
    virtual int fstat(int fd, struct stat* info);
    virtual int fstatAt(int dirFd, const char* name, struct stat* info, int flags);
    virtual int fstatvfs(int fd, struct statvfs* info);
    // The f_type of fstatfs(2), or 0.
    virtual long fileSystemType(int fd);
    // The type the mount table gives the file system of fd ("vfat", "fuse.fusefat"), or "".
    virtual std::string fileSystemName(int fd);
    // Whether the folder is the root of a mounted file system; true when that cannot be told.
    virtual bool isMountRoot(int dirFd);
    // Whether the disk that holds fd's file system has gone (removed, or its medium taken out);
    // false where that cannot be told, or where no disk holds it.
    virtual bool diskGone(int fd);
    virtual ssize_t read(int fd, void* buffer, size_t size);
    virtual ssize_t write(int fd, const void* buffer, size_t size);
    virtual int setModificationTime(int fd, const struct timespec& time);
    virtual int fsync(int fd);
    virtual ssize_t readAt(int fd, void* buffer, size_t size, off_t offset);
    // Moves where the next read starts, from the file's start (lseek with SEEK_SET).
    virtual off_t seek(int fd, off_t offset);
    // Starts writing these bytes to the device without waiting (sync_file_range).
    virtual int startWriteBack(int fd, off_t offset, off_t size);
    // Waits until these bytes are on the device.
    virtual int finishWriteBack(int fd, off_t offset, off_t size);
    // Asks the system to drop the cached pages of these bytes; pages it still needs stay.
    virtual int dropCache(int fd, off_t offset, off_t size);
    // How many pages of these bytes are in the system's cache (mincore), or -1 if unknown.
    virtual int cachedPages(int fd, off_t offset, off_t size);
    // Turns reads past the cache (O_DIRECT) on or off; fails where the file system has none.
    virtual int setDirectReads(int fd, bool direct);
    // Makes reads wait for data again on a file opened with O_NONBLOCK.
    virtual int setBlocking(int fd);
    // dup(2).
    virtual int duplicate(int fd);
    virtual int close(int fd);
    // The end of a file or device (lseek to SEEK_END), or -1.
    virtual off_t endOf(int fd);
    // The device or image that the FUSE driver serving fd reads and writes, opened for reading,
    // or -1 where it cannot be found or opened.
    virtual int openDriverDevice(int fd);
    // sync(2): everything the system holds for any device.
    virtual void syncEverything();
    virtual int renameNoReplace(int dirFd, const char* from, const char* to);
    virtual int renameAt(int dirFd, const char* from, const char* to);
    virtual int linkAt(int dirFd, const char* from, const char* to);
    virtual int unlinkAt(int dirFd, const char* name);
    // flock(2): LOCK_EX, LOCK_NB and the rest.
    virtual int lock(int fd, int operation);
    // fcntl(2)'s locks of byte ranges: F_OFD_SETLK, F_OFD_GETLK.
    virtual int lockRange(int fd, int command, struct flock* range);
    // Names in an open folder; empty when it cannot be read.
    virtual std::vector<std::string> listFolder(int dirFd);
    // The same with where each entry starts, from the offsets the folder's reads give; on vfat
    // they are its slots' byte positions.
    virtual FolderLayout folderLayout(int dirFd);
    // The pause between two tries.
    virtual void sleep(std::chrono::milliseconds time);
};
