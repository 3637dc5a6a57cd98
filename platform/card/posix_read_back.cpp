#include "platform/card/posix_read_back.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t window = 1 << 20;
// The strictest alignment a device asks of reads past the cache, in memory and in the file.
constexpr std::size_t alignment = 4096;
// Pages of a range still being written back cannot be dropped; they are waited for again.
constexpr int dropAttempts = 3;

off_t alignDown(off_t offset) {
    return offset - offset % static_cast<off_t>(alignment);
}

std::size_t alignUp(std::size_t size) {
    return (size + alignment - 1) / alignment * alignment;
}

char* alignedBuffer() {
    void* memory = std::aligned_alloc(alignment, window);
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<char*>(memory);
}

} // namespace

PosixReadBack::PosixReadBack(PosixIo& io, int writer, int reader)
    : io_(io), writer_(writer), buffer_(alignedBuffer(), std::free) {
    if (reader >= 0) {
        useReader(reader);
        thread_ = std::thread([this] { readWhileWriting(); });
    }
}

PosixReadBack::~PosixReadBack() {
    stopThread();
}

void PosixReadBack::useReader(int reader) {
    reader_ = reader;
    direct_ = io_.setDirectReads(reader, true) == 0;
}

void PosixReadBack::writtenUpTo(off_t end) {
    const std::lock_guard lock(mutex_);
    written_ = end;
    wake_.notify_one();
}

// Reads past the cache take whole blocks; the last, partial one once the file is complete. Read
// through the cache, a range waits for the flush: pages shared with bytes still being written
// cannot be dropped.
off_t PosixReadBack::readableEnd() const {
    if (flushed_)
        return written_;
    return direct_ ? alignDown(written_) : cursor_;
}

bool PosixReadBack::pendingRead() const {
    return cursor_ < readableEnd();
}

int PosixReadBack::finish(int reader, CopyProgress& progress, std::uint64_t total) {
    if (thread_.joinable()) {
        std::unique_lock lock(mutex_);
        flushed_ = true;
        wake_.notify_one();
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100),
                               [this] { return (!pendingRead() && !reading_) || error_ != 0; })) {
            lock.unlock();
            progress.advanced(CopyProgress::Phase::Verifying, verified_, total);
            if (progress.cancelled())
                return ECANCELED;
            lock.lock();
        }
        lock.unlock();
        stopThread();
    } else {
        useReader(reader);
        flushed_ = true;
        while (error_ == 0 && pendingRead()) {
            if (progress.cancelled())
                return ECANCELED;
            error_ = readNext();
            if (pendingRead())
                progress.advanced(CopyProgress::Phase::Verifying, verified_, total);
        }
    }
    if (error_ == 0)
        progress.advanced(CopyProgress::Phase::Verifying, verified_, total);
    // What was read back need not stay in memory either.
    io_.dropCache(reader_, 0, 0);
    return error_;
}

void PosixReadBack::readWhileWriting() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || pendingRead(); });
        if (stop_ || error_ != 0)
            return;
        const off_t start = cursor_;
        const off_t end = std::min(start + static_cast<off_t>(window), readableEnd());
        const bool flushed = flushed_;
        reading_ = true;
        lock.unlock();
        if (!flushed)
            io_.finishWriteBack(writer_, start, end - start);
        const auto [error, reached] = readRange(start, static_cast<std::size_t>(end - start));
        lock.lock();
        cursor_ = reached;
        reading_ = false;
        error_ = error;
        wake_.notify_all();
    }
}

int PosixReadBack::readNext() {
    const off_t start = cursor_;
    const off_t end = std::min(start + static_cast<off_t>(window), readableEnd());
    const auto [error, reached] = readRange(start, static_cast<std::size_t>(end - start));
    cursor_ = reached;
    return error;
}

void PosixReadBack::stopThread() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    thread_.join();
}

std::pair<int, off_t> PosixReadBack::readRange(off_t offset, std::size_t length) {
    if (!direct_ && !dropCachedPages(offset, length))
        fromCard_ = false;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t wanted = length - done;
        const off_t at = offset + static_cast<off_t>(done);
        const ssize_t got =
            io_.readAt(reader_, buffer_.get(), direct_ ? alignUp(wanted) : wanted, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EINVAL && direct_) {
            // The file system refuses this read past the cache after all (a short read left an
            // offset it cannot take, or it wants another alignment): the rest goes through the
            // cache, once the file is flushed.
            direct_ = false;
            io_.setDirectReads(reader_, false);
            return {0, at};
        }
        if (got < 0)
            return {errno, at};
        // The card holds less than was written: the count tells.
        if (got == 0)
            break;
        const std::size_t useful = std::min(static_cast<std::size_t>(got), wanted);
        hash_.update(buffer_.get(), useful);
        done += useful;
        verified_ += useful;
    }
    return {0, offset + static_cast<off_t>(length)};
}

bool PosixReadBack::dropCachedPages(off_t offset, std::size_t length) {
    for (int attempt = 0; attempt < dropAttempts; ++attempt) {
        io_.finishWriteBack(reader_, offset, static_cast<off_t>(length));
        io_.dropCache(reader_, offset, static_cast<off_t>(length));
        if (io_.cachedPages(reader_, offset, static_cast<off_t>(length)) == 0)
            return true;
    }
    return false;
}
