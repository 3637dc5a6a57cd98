#include "platform/card/stream_hash.h"

// Compiled in, so the program needs no library of its own at run time, on any system.
#define XXH_INLINE_ALL
#include <xxhash.h>

struct StreamHash::State {
    XXH3_state_t xxh3;
};

StreamHash::StreamHash() : state_(std::make_unique<State>()) {
    XXH3_64bits_reset(&state_->xxh3);
}

StreamHash::~StreamHash() = default;

void StreamHash::update(const void* data, std::size_t size) {
    XXH3_64bits_update(&state_->xxh3, data, size);
}

std::uint64_t StreamHash::digest() const {
    return XXH3_64bits_digest(&state_->xxh3);
}
