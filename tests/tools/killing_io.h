#pragma once

#include "platform/card/posix_io.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// The real system calls, but the process kills itself right after the named step, so that a
// test can look at what such a death leaves on the card:
//   created    the temporary was created
//   written    the first chunk was written
//   flushed    the temporary was flushed
//   locked     the camera folder was locked for publishing (only without an exclusive rename
//              or hard links)
//   renamed    the temporary got its photo name, by a rename or a link
class KillingIo : public PosixIo {
public:
    explicit KillingIo(std::string step) : step_(std::move(step)) {}

    int openAt(int dirFd, const char* name, int flags, mode_t mode) override {
        const int fd = PosixIo::openAt(dirFd, name, flags, mode);
        if (fd >= 0 && (flags & O_CREAT))
            stopAfter("created");
        return fd;
    }
    int lock(int fd, int operation) override {
        const int result = PosixIo::lock(fd, operation);
        // Asked only for a kill: on FUSE each question about a file costs a scan of its folder,
        // which would count in the benchmarks.
        struct stat info {};
        if (step_ == "locked" && result == 0 && PosixIo::fstat(fd, &info) == 0 &&
            S_ISDIR(info.st_mode))
            stopAfter("locked");
        return result;
    }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        const ssize_t put = PosixIo::write(fd, buffer, size);
        stopAfter("written");
        return put;
    }
    int fsync(int fd) override {
        const int result = PosixIo::fsync(fd);
        struct stat info {};
        if (step_ == "flushed" && PosixIo::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            stopAfter("flushed");
        return result;
    }
    int renameNoReplace(int dirFd, const char* from, const char* to) override {
        const int result = PosixIo::renameNoReplace(dirFd, from, to);
        if (result == 0)
            stopAfter("renamed");
        return result;
    }
    int renameAt(int dirFd, const char* from, const char* to) override {
        const int result = PosixIo::renameAt(dirFd, from, to);
        if (result == 0)
            stopAfter("renamed");
        return result;
    }
    int linkAt(int dirFd, const char* from, const char* to) override {
        const int result = PosixIo::linkAt(dirFd, from, to);
        if (result == 0)
            stopAfter("renamed");
        return result;
    }

private:
    void stopAfter(const char* step) {
        if (step_ == step)
            ::kill(::getpid(), SIGKILL);
    }

    std::string step_;
};
