#include "platform/random/clock_random_source.h"
#include "transfer/photo_name.h"
#include "transfer/transfer_record.h"

#include <array>
#include <gtest/gtest.h>
#include <set>

namespace {

class FrozenClock : public Clock {
public:
    std::uint64_t now() override { return 1'102'813'200'000ULL; }
};

std::vector<std::string> drawNames(RandomSource& random, int count) {
    std::vector<std::string> names;
    PlainText Text5, Text4;
    for (int i = 0; i < count; ++i)
        names.push_back(GeneratePhotoName(random, Text5, Text4));
    return names;
}

TEST(ClockRandomSource, DrawsStayBelowOne) {
    FrozenClock clock;
    ClockRandomSource random(clock, 7);
    for (int i = 0; i < 100000; ++i) {
        random.reseed();
        const float draw = random.next();
        ASSERT_GE(draw, 0.0f);
        ASSERT_LT(draw, 1.0f);
    }
}

// All reseeds of a name fall into one tick of a coarse clock; the digits must not repeat it.
TEST(ClockRandomSource, NamesDrawnWithinOneClockTickAreUniform) {
    FrozenClock clock;
    ClockRandomSource random(clock, 20041205);
    const auto names = drawNames(random, 4096);

    std::array<int, 4> counts{};
    int sameDigitNames = 0;
    for (const auto& name : names) {
        for (std::size_t i = 2; i < 8; ++i)
            ++counts[static_cast<std::size_t>(name[i] - '1')];
        if (name.find_first_not_of(name[2], 2) == 8)
            ++sameDigitNames;
    }
    const double expected = 4096.0 * 6 / 4;
    double chiSquare = 0;
    for (const int count : counts)
        chiSquare += (count - expected) * (count - expected) / expected;
    // 3 degrees of freedom, p = 0.001.
    EXPECT_LT(chiSquare, 16.27);
    // Four of 4096 names have six equal digits.
    EXPECT_LT(sameDigitNames, 20);
    // 4096 random draws from 4096 names hit about 63% of them.
    EXPECT_GT(std::set<std::string>(names.begin(), names.end()).size(), 2400u);
}

TEST(ClockRandomSource, StateIsMoreThanTheClockReading) {
    FrozenClock clock;
    ClockRandomSource first(clock, 1), second(clock, 2);
    first.reseed();
    second.reseed();
    EXPECT_NE(first.next(), second.next());
}

} // namespace
