#include "scripted_random.h"
#include "transfer_error.h"
#include "transfer_photo.h"
#include "transfer_record.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace {

class RecordingCopy : public FileCopy {
public:
    explicit RecordingCopy(std::vector<std::string>& log) : log_(log) {}

    void copy(const std::string& source, const std::string& destination) override {
        log_.push_back("copy " + source + " -> " + destination);
        if (!failures.empty()) {
            const auto failure = failures.front();
            failures.pop_front();
            if (failure)
                throw TransferError(*failure, "failed");
        }
    }

    // One entry per call; nothing means the copy succeeds.
    std::deque<std::optional<TransferFailure>> failures;

private:
    std::vector<std::string>& log_;
};

std::vector<std::string> attemptCalls(const std::string& copy) {
    std::vector<std::string> calls;
    for (int i = 0; i < 6; ++i)
        calls.insert(calls.end(), {"reseed", "next"});
    calls.push_back(copy);
    return calls;
}

struct Transfer {
    std::vector<std::string> log;
    ScriptedRandom random;
    RecordingCopy copy{log};
    TransferRecord record;
    TransferFields fields = record.fields();

    explicit Transfer(const std::vector<std::string>& names, const std::string& drive = "F")
        : random(drawsFor(names), &log) {
        record.Text1.setText("/photos/hana.jpg");
        record.Text2.setText(drive);
    }
};

TEST(TransferPhoto, JoinsTheDriveTextUnchanged) {
    const struct {
        const char* drive;
        const char* destination;
    } cases[] = {
        {"F", "F:\\DCIM\\100KKC24\\KC314221.JPG"},     {"f", "f:\\DCIM\\100KKC24\\KC314221.JPG"},
        {"F:", "F::\\DCIM\\100KKC24\\KC314221.JPG"},   {"", ":\\DCIM\\100KKC24\\KC314221.JPG"},
        {" F ", " F :\\DCIM\\100KKC24\\KC314221.JPG"},
    };
    for (const auto& c : cases) {
        Transfer transfer({"KC314221.JPG"}, c.drive);
        TransferPhoto(transfer.fields, transfer.random, transfer.copy);
        EXPECT_EQ(transfer.record.Text3.text(), c.destination);
        EXPECT_EQ(transfer.log,
                  attemptCalls(std::string("copy /photos/hana.jpg -> ") + c.destination));
        EXPECT_EQ(transfer.record.Label3.text(), "KC314221.JPGという名前で保存しました。");
        EXPECT_EQ(transfer.record.Timer1.interval(), 5000);
        EXPECT_EQ(transfer.record.Text1.text(), "/photos/hana.jpg");
        EXPECT_EQ(transfer.record.Text2.text(), c.drive);
    }
}

TEST(TransferPhoto, AFailedCopyLeavesTheStatusAlone) {
    Transfer transfer({"KC314221.JPG"});
    transfer.record.Label3.setText("KC111111.JPGという名前で保存しました。");
    transfer.record.Timer1.setInterval(5000);
    transfer.copy.failures = {TransferFailure::SourceMissing};
    try {
        TransferPhoto(transfer.fields, transfer.random, transfer.copy);
        FAIL() << "no error";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::SourceMissing);
    }
    EXPECT_EQ(transfer.record.Text3.text(), "F:\\DCIM\\100KKC24\\KC314221.JPG");
    EXPECT_EQ(transfer.record.Text4.text(), "KC314221.JPG");
    EXPECT_EQ(transfer.record.Text5.text(), "1");
    EXPECT_EQ(transfer.record.Label3.text(), "KC111111.JPGという名前で保存しました。");
    EXPECT_EQ(transfer.record.Timer1.interval(), 5000);
    EXPECT_EQ(transfer.log.size(), 13u) << "only a taken name is tried again";
}

TEST(TransferPhoto, DrawsAnotherNameWhenTheNameIsTaken) {
    Transfer transfer({"KC111111.JPG", "KC222222.JPG", "KC333333.JPG"});
    transfer.copy.failures = {TransferFailure::NameTaken, TransferFailure::NameTaken, std::nullopt};
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);

    std::vector<std::string> expected;
    for (const char* name : {"KC111111.JPG", "KC222222.JPG", "KC333333.JPG"}) {
        const auto calls =
            attemptCalls(std::string("copy /photos/hana.jpg -> F:\\DCIM\\100KKC24\\") + name);
        expected.insert(expected.end(), calls.begin(), calls.end());
    }
    EXPECT_EQ(transfer.log, expected);
    EXPECT_EQ(transfer.record.Label3.text(), "KC333333.JPGという名前で保存しました。");
}

TEST(TransferPhoto, GivesUpWhenNoNameIsFree) {
    Transfer transfer({"KC111111.JPG"});
    transfer.copy.failures.assign(PhotoNameAttempts, TransferFailure::NameTaken);
    try {
        TransferPhoto(transfer.fields, transfer.random, transfer.copy);
        FAIL() << "no error";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::NameTaken);
        EXPECT_NE(std::string(error.what()).find("「F:\\DCIM\\100KKC24」"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(transfer.log.size(), 13u * PhotoNameAttempts);
    EXPECT_EQ(transfer.record.Label3.text(), "");
    EXPECT_EQ(transfer.record.Timer1.interval(), 0);
}

TEST(TransferPhoto, EveryClickMakesANewName) {
    Transfer transfer({"KC111111.JPG", "KC432143.JPG"});
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);
    transfer.record.Timer1.setInterval(1234);
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);
    EXPECT_EQ(transfer.record.Text3.text(), "F:\\DCIM\\100KKC24\\KC432143.JPG");
    EXPECT_EQ(transfer.record.Label3.text(), "KC432143.JPGという名前で保存しました。");
    EXPECT_EQ(transfer.record.Timer1.interval(), 5000);
}

} // namespace
