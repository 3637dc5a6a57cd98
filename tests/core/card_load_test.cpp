/*
 * Runs a thousand transfers into one card folder through TransferPhoto and compares the folder
 * with a map of what it should hold. CountingRandom sits between the transfer and the clock-based
 * source and counts reseeds, from which the test tells how many transfers met a taken name.
 */
#include "platform/interfaces/transfer_error.h"
#include "platform/random/clock_random_source.h"
#include "tests/support/card_fixture.h"

#include <iostream>

namespace {

// Counts the draws: a name takes six, and a transfer that draws more met a taken name, whether
// the folder's listing or the card told it so.
class CountingRandom : public RandomSource {
public:
    explicit CountingRandom(RandomSource& random) : random_(random) {}
    void reseed() override {
        ++reseeds;
        random_.reseed();
    }
    float next() override { return random_.next(); }
    // Set back to 0 before each transfer, so it holds the reseeds of one transfer: more than 6
    // means that its first name was taken.
    int reseeds = 0;

private:
    RandomSource& random_;
};

TEST_F(CardTest, AThousandTransfersIntoOneFolderKeepEveryPhoto) {
    constexpr int transfers = 1000;
    for (const char* earlier : {"KC111111.JPG", "KC222222.JPG", "KC443322.JPG"})
        writeFile(camera / earlier, std::string("earlier ") + earlier);
    const auto earlierPhotos = folderContents(camera);

    SystemClock clock;
    ClockRandomSource clockRandom(clock);
    CountingRandom random(clockRandom);
    int collisions = 0;
    std::map<std::string, std::string> expected = earlierPhotos;
    record.Text2.setText("F");
    for (int i = 0; i < transfers; ++i) {
        const std::string content =
            "photo " + std::to_string(i) + randomBytes(64, static_cast<unsigned>(i));
        std::string name = "p";
        name += std::to_string(i) + ".jpg";
        record.Text1.setText(source(name, content));
        auto fields = record.fields();
        random.reseeds = 0;
        TransferPhoto(fields, random, copy);
        collisions += random.reseeds > 6 ? 1 : 0;
        // emplace fails for a name already in the map, so a repeated name, or that of an earlier
        // photo, stops the test at this transfer.
        ASSERT_TRUE(expected.emplace(record.Text4.text(), content).second) << record.Text4.text();
    }
    EXPECT_EQ(folderContents(camera), expected);
    EXPECT_GT(collisions, 0) << "1000 names among 4096 are expected to collide";
    std::cout << "transfers that met a taken name: " << collisions << "\n";
}

} // namespace
