#pragma once

#include "platform/random/random_source.h"

#include <cassert>
#include <functional>
#include <string>
#include <vector>

// Plays back draws in a loop and writes every call into a shared log.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<float> draws, std::vector<std::string>* log = nullptr)
        : draws_(std::move(draws)), log_(log) {}

    void reseed() override {
        if (onReseed)
            onReseed(reseeds_);
        ++reseeds_;
        record("reseed");
    }

    float next() override {
        record("next");
        const float draw = draws_[position_ % draws_.size()];
        ++position_;
        return draw;
    }

    // Called with the number of reseeds so far, before each reseed takes effect.
    std::function<void(int)> onReseed;

private:
    void record(const char* call) {
        if (log_ != nullptr)
            log_->push_back(call);
    }

    std::vector<float> draws_;
    std::vector<std::string>* log_;
    std::size_t position_ = 0;
    int reseeds_ = 0;
};

// Draws that make GeneratePhotoName produce the given names, one after the other.
inline std::vector<float> drawsFor(const std::vector<std::string>& names) {
    std::vector<float> draws;
    for (const auto& name : names) {
        assert(name.size() == 12);
        for (std::size_t i = 2; i < 8; ++i)
            draws.push_back(static_cast<float>(name[i] - '1') * 0.25f + 0.125f);
    }
    return draws;
}
