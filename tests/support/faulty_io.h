#pragma once

#include "posix_io.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

// The real system calls, with the failures a card and a disk can produce switched on at will.
class FaultyIo : public PosixIo {
public:
    std::string openFailsFor; // path whose open fails with openError
    int openError = 0;
    int createError = 0; // openAt of a new file in the camera folder
    int readError = 0;   // the second read fails
    std::optional<std::size_t> writeFailsAfter;
    int writeError = EIO;
    int fsyncError = 0;
    int renameNoReplaceError = 0;
    int linkError = 0;
    std::optional<unsigned long long> freeSpace;
    std::function<void(const std::string& name)> beforePublish;

    int writes = 0;
    std::size_t bytesWritten = 0;

    int open(const char* path, int flags) override {
        if (openError != 0 && openFailsFor == path)
            return fail(openError);
        return PosixIo::open(path, flags);
    }

    int openAt(int dirFd, const char* name, int flags, mode_t mode) override {
        if (createError != 0)
            return fail(createError);
        return PosixIo::openAt(dirFd, name, flags, mode);
    }

    ssize_t read(int fd, void* buffer, size_t size) override {
        if (readError != 0 && reads_++ > 0)
            return fail(readError);
        return PosixIo::read(fd, buffer, size);
    }

    ssize_t write(int fd, const void* buffer, size_t size) override {
        ++writes;
        if (writeFailsAfter && bytesWritten + size > *writeFailsAfter) {
            const std::size_t allowed = *writeFailsAfter - bytesWritten;
            if (allowed == 0)
                return fail(writeError);
            size = allowed;
        }
        const ssize_t put = PosixIo::write(fd, buffer, size);
        if (put > 0)
            bytesWritten += static_cast<std::size_t>(put);
        return put;
    }

    int fstatvfs(int fd, struct statvfs* info) override {
        const int result = PosixIo::fstatvfs(fd, info);
        if (result == 0 && freeSpace) {
            info->f_frsize = 1;
            info->f_bavail = *freeSpace;
        }
        return result;
    }

    int fsync(int fd) override { return fsyncError != 0 ? fail(fsyncError) : PosixIo::fsync(fd); }

    int renameNoReplace(int dirFd, const char* from, const char* to) override {
        if (beforePublish)
            beforePublish(to);
        if (renameNoReplaceError != 0)
            return fail(renameNoReplaceError);
        return PosixIo::renameNoReplace(dirFd, from, to);
    }

    int linkAt(int dirFd, const char* from, const char* to) override {
        return linkError != 0 ? fail(linkError) : PosixIo::linkAt(dirFd, from, to);
    }

private:
    static int fail(int error) {
        errno = error;
        return -1;
    }

    int reads_ = 0;
};
