/*
 * Draws floats from a 64-bit state that moves on by a fixed step and is scrambled by mix for
 * output; a reseed folds the clock into that state.
 */
#include "platform/random/clock_random_source.h"

#include <chrono>
#include <random>

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Being odd, this step takes the state through all 2^64 values before one repeats.
constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ULL;

} // namespace

std::uint64_t SystemClock::now() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

ClockRandomSource::ClockRandomSource(Clock& clock, std::uint64_t initialState)
    : clock_(clock), state_(initialState) {}

// Two 32-bit draws fill the upper and lower halves of the state.
ClockRandomSource::ClockRandomSource(Clock& clock)
    : ClockRandomSource(clock, (std::uint64_t{std::random_device{}()} << 32) ^
                                   std::uint64_t{std::random_device{}()}) {}

void ClockRandomSource::reseed() {
    state_ = mix(state_ + golden) ^ mix(clock_.now());
}

float ClockRandomSource::next() {
    state_ += golden;
    // 24 bits fill a float's mantissa exactly, so the result never rounds up to 1.
    const auto bits = static_cast<std::uint32_t>(mix(state_) >> 40);
    // The largest value, 16777215, gives 16777215/16777216, just below 1.
    return static_cast<float>(bits) * 0x1p-24f;
}
