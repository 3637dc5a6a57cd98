#pragma once

#include "platform/card/posix_io.h"
#include "platform/card/stream_hash.h"
#include "platform/interfaces/file_copy.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Reads the temporary back from the card itself: a failing or counterfeit card accepts the bytes
// and returns others, and a read served from the system's cache would never see it. Reads go
// past the cache (O_DIRECT) where the file system allows it; elsewhere each range is read only
// once its cached pages are shown to be gone, and a range that stays cached leaves the read-back
// unproven. Where it can, a thread of its own reads while the rest is written.
class PosixReadBack {
public:
    // reader: the descriptor to read through while writing, or -1 to read only once the file
    // is written and closed.
    PosixReadBack(PosixIo& io, int writer, int reader);
    ~PosixReadBack();
    PosixReadBack(const PosixReadBack&) = delete;
    PosixReadBack& operator=(const PosixReadBack&) = delete;

    // The first `end` bytes of the file are written.
    void writtenUpTo(off_t end);

    // Once the file is flushed: reads what is left, through reader where the reading waited
    // for the file to be closed. Returns the error number of a failed read, or 0.
    int finish(int reader, CopyProgress& progress, std::uint64_t total);

    std::uint64_t verified() const { return verified_; }
    std::uint64_t digest() const { return hash_.digest(); }
    // Whether every byte read is known to have come from the card rather than the cache.
    bool fromCard() const { return fromCard_; }

private:
    void useReader(int reader);
    void readWhileWriting();
    void stopThread();
    bool pendingRead() const;
    off_t readableEnd() const;
    int readNext();
    // The error number of a failed read, or 0, and where the next read starts.
    std::pair<int, off_t> readRange(off_t offset, std::size_t length);
    bool dropCachedPages(off_t offset, std::size_t length);

    PosixIo& io_;
    int writer_;
    int reader_ = -1;
    std::atomic<bool> direct_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    off_t written_ = 0;
    // Where the next read starts; only the reading thread moves it.
    off_t cursor_ = 0;
    bool flushed_ = false, reading_ = false, stop_ = false;
    int error_ = 0;
    std::unique_ptr<char, void (*)(void*)> buffer_;
    StreamHash hash_;
    std::atomic<std::uint64_t> verified_ = 0;
    std::atomic<bool> fromCard_ = true;
    std::thread thread_;
};
