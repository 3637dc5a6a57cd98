/*
 * Drives photo name generation with scripted draws, so that each expected name follows from known
 * numbers. A draw from 0 up to but not including 1 becomes a digit from 1 to 4, and six digits
 * between KC and .JPG make the name. The name grows in Text4 while Text5 holds the latest digit,
 * so the tests check both slots along with the returned name.
 */
#include "tests/support/scripted_random.h"
#include "transfer/photo_name.h"
#include "transfer/transfer_record.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(PhotoDigit, BoundaryDrawsGiveTheirDigit) {
    const struct {
        float draw;
        int digit;
    } cases[] = {
        {0.0f, 1}, {0.2499999f, 1}, {0.25f, 2},
        {0.5f, 3}, {0.75f, 4},      {std::nextafter(1.0f, 0.0f), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoDigit(c.draw), c.digit) << "draw " << c.draw;
}

TEST(GeneratePhotoName, BuildsTheNameFromSixDraws) {
    const struct {
        std::vector<float> draws;
        const char* name;
    } cases[] = {
        {{0.1f, 0.3f, 0.6f, 0.9f, 0.0f, 0.74f}, "KC123413.JPG"},
        {{0.0f, 0.2499999f, 0.25f, 0.5f, 0.75f, std::nextafter(1.0f, 0.0f)}, "KC112344.JPG"},
    };
    for (const auto& c : cases) {
        ScriptedRandom random(c.draws);
        PlainText Text5{"Text5"}, Text4{"Text4"};
        EXPECT_EQ(GeneratePhotoName(random, Text5, Text4), c.name);
        EXPECT_EQ(Text4.text(), c.name);
        // The digits stand at indexes 2 to 7, after the two letters, so index 7 is the last one
        // drawn.
        EXPECT_EQ(Text5.text(), std::string(1, c.name[7]));
    }
}

TEST(GeneratePhotoName, AccumulatesInTheWorkingSlots) {
    ScriptedRandom random({0.1f, 0.3f, 0.6f, 0.9f, 0.0f, 0.74f});
    PlainText Text5, Text4;
    std::vector<std::pair<std::string, std::string>> beforePass;
    // The hook runs at each reseed, before that pass has drawn, so entry 3 shows the state after
    // three digits: 0.1, 0.3 and 0.6 have given 1, 2 and 3.
    random.onReseed = [&](int) { beforePass.emplace_back(Text4.text(), Text5.text()); };
    GeneratePhotoName(random, Text5, Text4);
    ASSERT_EQ(beforePass.size(), 6u);
    EXPECT_EQ(beforePass[3], std::make_pair(std::string("KC123"), std::string("3")));
    EXPECT_EQ(beforePass[5].first, "KC12341");
}

TEST(GeneratePhotoName, LeavesNoTraceOfWhatText4Held) {
    for (const char* previous : {"Text4", "KC444444.JPG", ""}) {
        ScriptedRandom random({0.0f});
        PlainText Text5{"x"}, Text4{previous};
        EXPECT_EQ(GeneratePhotoName(random, Text5, Text4), "KC111111.JPG") << previous;
    }
}

TEST(GeneratePhotoName, ReseedsBeforeEveryDraw) {
    std::vector<std::string> log;
    ScriptedRandom random({0.5f}, &log);
    PlainText Text5, Text4;
    GeneratePhotoName(random, Text5, Text4);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i)
        expected.insert(expected.end(), {"reseed", "next"});
    EXPECT_EQ(log, expected);
}

} // namespace
