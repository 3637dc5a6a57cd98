#include "platform/interfaces/transfer_error.h"
#include "platform/random/clock_random_source.h"
#include "tests/support/card_fixture.h"

#include <iostream>

namespace {

// Counts the names found taken on the way.
class CountingCopy : public FileCopy {
public:
    explicit CountingCopy(FileCopy& copy) : copy_(copy) {}
    using FileCopy::copy;
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress& progress) override {
        try {
            return copy_.copy(source, destination, progress);
        } catch (const TransferError& error) {
            if (error.failure() == TransferFailure::NameTaken)
                ++collisions;
            throw;
        }
    }
    std::vector<std::string> namesBeside(const std::string& destination) override {
        return copy_.namesBeside(destination);
    }
    int collisions = 0;

private:
    FileCopy& copy_;
};

TEST_F(CardTest, AThousandTransfersIntoOneFolderKeepEveryPhoto) {
    constexpr int transfers = 1000;
    for (const char* earlier : {"KC111111.JPG", "KC222222.JPG", "KC443322.JPG"})
        writeFile(camera / earlier, std::string("earlier ") + earlier);
    const auto earlierPhotos = folderContents(camera);

    SystemClock clock;
    ClockRandomSource random(clock);
    CountingCopy counting(copy);
    std::map<std::string, std::string> expected = earlierPhotos;
    record.Text2.setText("F");
    for (int i = 0; i < transfers; ++i) {
        const std::string content =
            "photo " + std::to_string(i) + randomBytes(64, static_cast<unsigned>(i));
        std::string name = "p";
        name += std::to_string(i) + ".jpg";
        record.Text1.setText(source(name, content));
        auto fields = record.fields();
        TransferPhoto(fields, random, counting);
        ASSERT_TRUE(expected.emplace(record.Text4.text(), content).second) << record.Text4.text();
    }
    EXPECT_EQ(folderContents(camera), expected);
    EXPECT_GT(counting.collisions, 0) << "1000 names among 4096 are expected to collide";
    std::cout << "name collisions met and resolved: " << counting.collisions << "\n";
}

} // namespace
