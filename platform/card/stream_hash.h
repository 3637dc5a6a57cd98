#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A fast hash of a stream of bytes fed in pieces (XXH3, 64 bits).
class StreamHash {
public:
    StreamHash();
    ~StreamHash();
    StreamHash(const StreamHash&) = delete;
    StreamHash& operator=(const StreamHash&) = delete;

    void update(const void* data, std::size_t size);
    std::uint64_t digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
