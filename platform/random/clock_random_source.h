#pragma once

#include "platform/random/random_source.h"

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t now() = 0;
};

class SystemClock : public Clock {
public:
    std::uint64_t now() override;
};

// A reseed mixes the clock into the existing state instead of replacing it, so reseeds
// within one tick of a coarse clock still give independent draws.
class ClockRandomSource : public RandomSource {
public:
    ClockRandomSource(Clock& clock, std::uint64_t initialState);
    // Starts from an unpredictable state, taken from the system's entropy source.
    explicit ClockRandomSource(Clock& clock);

    void reseed() override;
    float next() override;

private:
    Clock& clock_;
    std::uint64_t state_;
};
