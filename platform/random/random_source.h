#pragma once

// The pseudo-random source a photo name is drawn from.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Folds the current clock reading into the generator's state.
    virtual void reseed() = 0;
    // Next value, uniform over [0, 1).
    virtual float next() = 0;
};
