/*
 * Runs TransferPhoto against scripted draws and a copy that only records, to pin down the order of
 * its calls and what it leaves in the fields. A transfer draws a name, lists the destination
 * folder, then copies. A taken name leads to further draws, up to RandomDrawsBeforeChoosing, and
 * after those to single draws among the names the listing shows as free, up to ListedChoices. The
 * random source and the copy write to one shared log, so a test can compare the whole sequence or
 * just its length. Failures come out as TransferError, and the fields are checked after them too.
 */
#include "platform/interfaces/transfer_error.h"
#include "tests/support/scripted_random.h"
#include "transfer/photo_name.h"
#include "transfer/transfer_photo.h"
#include "transfer/transfer_record.h"

#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

// Takes the place of a real copy without touching any file: each copy is logged, then fails or
// succeeds as the test has scripted it.
class RecordingCopy : public FileCopy {
public:
    explicit RecordingCopy(std::vector<std::string>& log) : log_(log) {}

    using FileCopy::copy;
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress&) override {
        // Logged before a failure is thrown, so that failed attempts count in the log as well.
        log_.push_back("copy " + source + " -> " + destination);
        // Once the queue has run out, further copies succeed, so a test scripts only as many calls
        // as it needs to fail.
        if (!failures.empty()) {
            const auto failure = failures.front();
            failures.pop_front();
            if (failure)
                throw TransferError(*failure, "failed");
        }
        return {warning};
    }

    std::vector<std::string> namesBeside(const std::string& destination) override {
        // Logs the folder, which is all that stands before the last backslash: F:\DCIM\100KKC24
        // for F:\DCIM\100KKC24\KC314221.JPG.
        log_.push_back("list " + destination.substr(0, destination.rfind('\\')));
        return folder;
    }

    CopyOutcome copyBesideListed(const std::string& source, const std::string& destination,
                                 const std::vector<std::string>& listed,
                                 CopyProgress& progress) override {
        // Goes on to copy(), so both ways of copying look alike in the log; only listingsGiven
        // tells which one was used.
        listingsGiven.push_back(listed);
        return copy(source, destination, progress);
    }

    // The listing each copy after the first was given.
    std::vector<std::vector<std::string>> listingsGiven;

    // One entry per call; nothing means the copy succeeds.
    std::deque<std::optional<TransferFailure>> failures;
    std::string warning;
    std::vector<std::string> folder;

private:
    std::vector<std::string>& log_;
};

// A draw and a copy; the first copy of a transfer comes after the listing of its folder.
std::vector<std::string> attemptCalls(const std::string& copy, bool first = true) {
    std::vector<std::string> calls;
    for (int i = 0; i < 6; ++i)
        calls.insert(calls.end(), {"reseed", "next"});
    if (first) {
        // Skips the four characters of the arrow and its blanks to reach the destination, whose
        // folder is what the list entry names.
        const std::string destination = copy.substr(copy.find(" -> ") + 4);
        calls.push_back("list " + destination.substr(0, destination.rfind('\\')));
    }
    calls.push_back(copy);
    return calls;
}

struct Transfer {
    // Declared before random and copy, which both keep hold of it: members are constructed in this
    // order and destroyed in reverse.
    std::vector<std::string> log;
    ScriptedRandom random;
    RecordingCopy copy{log};
    TransferRecord record;
    // Taken from record, which therefore has to stay declared above it.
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

// A failure stops an earlier confirmation's clear, which would empty the path being corrected.
TEST(TransferPhoto, AFailedCopyStopsThePendingClear) {
    // A nonzero interval marks a confirmation waiting to be cleared. With 5000 the failure erases
    // the status and stops the timer; with 0 the prompt to choose a file stays.
    const struct {
        const char* status;
        int interval;
        const char* statusAfter;
    } cases[] = {
        {"KC111111.JPGという名前で保存しました。", 5000, ""},
        {"miniSDに移動させるファイルを選択してください。", 0,
         "miniSDに移動させるファイルを選択してください。"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        Transfer transfer({"KC314221.JPG"});
        transfer.record.Label3.setText(c.status);
        transfer.record.Timer1.setInterval(c.interval);
        transfer.copy.failures = {TransferFailure::SourceMissing};
        try {
            TransferPhoto(transfer.fields, transfer.random, transfer.copy);
            ADD_FAILURE() << "no error";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.failure(), TransferFailure::SourceMissing);
        }
        EXPECT_EQ(transfer.record.Text3.text(), "F:\\DCIM\\100KKC24\\KC314221.JPG");
        EXPECT_EQ(transfer.record.Text4.text(), "KC314221.JPG");
        EXPECT_EQ(transfer.record.Text5.text(), "1");
        EXPECT_EQ(transfer.record.Label3.text(), c.statusAfter);
        EXPECT_EQ(transfer.record.Timer1.interval(), 0);
        EXPECT_EQ(transfer.record.Text1.text(), "/photos/hana.jpg");
        // Six reseeds, six draws, one listing and one copy make 14; a second attempt would add to
        // them.
        EXPECT_EQ(transfer.log.size(), 14u) << "only a taken name is tried again";
    }
}

TEST(TransferPhoto, DrawsAnotherNameWhenTheNameIsTaken) {
    Transfer transfer({"KC111111.JPG", "KC222222.JPG", "KC333333.JPG"});
    transfer.copy.failures = {TransferFailure::NameTaken, TransferFailure::NameTaken, std::nullopt};
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);

    // The folder is listed once, before the first copy.
    std::vector<std::string> expected;
    for (const char* name : {"KC111111.JPG", "KC222222.JPG", "KC333333.JPG"}) {
        // The expected log is empty only in the first round, so just the first attempt includes
        // the listing.
        const auto calls = attemptCalls(
            std::string("copy /photos/hana.jpg -> F:\\DCIM\\100KKC24\\") + name, expected.empty());
        expected.insert(expected.end(), calls.begin(), calls.end());
    }
    EXPECT_EQ(transfer.log, expected);
    EXPECT_TRUE(transfer.copy.listingsGiven.empty()) << "an empty listing is one not made";
    EXPECT_EQ(transfer.record.Label3.text(), "KC333333.JPGという名前で保存しました。");
}

// Builds a listing of every photo name but the given one, plus two files that are not photo names
// and must not affect the choice. An argument that matches no photo name gives a full folder.
std::vector<std::string> allNamesBut(const std::string& free) {
    std::vector<std::string> names = {"NOTES.TXT", "PL111111.TMP"};
    for (const std::string& name : AllPhotoNames())
        if (name != free)
            names.push_back(name);
    return names;
}

TEST(TransferPhoto, ChoosesAmongTheListedFreeNamesAfterSomeTakenDraws) {
    Transfer transfer({"KC111111.JPG"});
    transfer.copy.folder = allNamesBut("KC342143.JPG");
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);

    // The draws are found taken in the listing, without a copy.
    std::vector<std::string> expected =
        attemptCalls("copy /photos/hana.jpg -> F:\\DCIM\\100KKC24\\KC111111.JPG");
    expected.pop_back();
    const std::vector<std::string> draw = {"reseed", "next"};
    for (int i = 1; i < RandomDrawsBeforeChoosing; ++i)
        for (int digit = 0; digit < 6; ++digit)
            expected.insert(expected.end(), draw.begin(), draw.end());
    // Choosing from the listing takes one draw instead of six, and with a single name free any
    // value picks it.
    expected.insert(expected.end(), {"reseed", "next",
                                     "copy /photos/hana.jpg -> F:\\DCIM\\100KKC24\\KC342143.JPG"});
    EXPECT_EQ(transfer.log, expected);
    EXPECT_EQ(transfer.copy.listingsGiven,
              std::vector<std::vector<std::string>>{transfer.copy.folder})
        << "the copy looks up and lists what the listing already shows";
    EXPECT_EQ(transfer.record.Text4.text(), "KC342143.JPG");
    EXPECT_EQ(transfer.record.Text5.text(), "3");
    EXPECT_EQ(transfer.record.Label3.text(), "KC342143.JPGという名前で保存しました。");
}

// With KC111111 taken, 4095 of the 4096 names are free. A draw of 0 picks the first, KC111112. A
// draw of 0.5 gives 0.5 times 4095, or 2047.5, so index 2047, which is KC311111. The largest float
// below 1 gives index 4094, the last, KC444444.
TEST(TransferPhoto, ListedNamesAreChosenAtRandom) {
    std::set<std::string> chosen;
    for (const float draw : {0.0f, 0.5f, std::nextafter(1.0f, 0.0f)}) {
        Transfer transfer({"KC111111.JPG"});
        transfer.copy.folder = {"KC111111.JPG"};
        transfer.random = ScriptedRandom([&] {
            // The zeros spend all the six-digit draws on the taken KC111111, so that the value
            // added after them is the one that chooses.
            std::vector<float> draws(6 * RandomDrawsBeforeChoosing, 0.0f);
            draws.push_back(draw);
            return draws;
        }());
        TransferPhoto(transfer.fields, transfer.random, transfer.copy);
        chosen.insert(transfer.record.Text4.text());
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"KC111112.JPG", "KC311111.JPG", "KC444444.JPG"}));
}

TEST(TransferPhoto, AFullFolderIsAnsweredOnceListed) {
    Transfer transfer({"KC111111.JPG"});
    transfer.copy.folder = allNamesBut("");
    try {
        TransferPhoto(transfer.fields, transfer.random, transfer.copy);
        FAIL() << "no error";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::NameTaken);
        EXPECT_NE(std::string(error.what()).find("「F:\\DCIM\\100KKC24」"), std::string::npos)
            << error.what();
    }
    // One listing and the draws; no copy.
    EXPECT_EQ(transfer.log.size(), 12u * RandomDrawsBeforeChoosing + 1);
    EXPECT_EQ(transfer.record.Label3.text(), "");
    EXPECT_EQ(transfer.record.Timer1.interval(), 0);
}

// A name listed as free may be taken by another program before the copy gets to it; the folder
// is then listed anew for each choice.
TEST(TransferPhoto, GivesUpAfterABoundedNumberOfListedChoices) {
    // The script keeps yielding KC111111. Its first copy reports the name taken, and drawing it
    // again leads to no further copy, which is why all the draws together add only one copy to the
    // count.
    Transfer transfer({"KC111111.JPG"});
    transfer.copy.failures.assign(RandomDrawsBeforeChoosing + ListedChoices,
                                  TransferFailure::NameTaken);
    EXPECT_THROW(TransferPhoto(transfer.fields, transfer.random, transfer.copy), TransferError);
    // The draws: one listing and one copy. Each choice: a listing (but the first), a draw, a
    // copy.
    EXPECT_EQ(transfer.log.size(), 12u * RandomDrawsBeforeChoosing + 2 + 4u * ListedChoices - 1);
}

// A warning is not a failure: it is returned to the caller, while the fields still show the
// confirmation and the timer is set to clear it.
TEST(TransferPhoto, PassesOnTheCopysWarningWithTheConfirmation) {
    Transfer transfer({"KC314221.JPG"});
    transfer.copy.warning = "not confirmed";
    EXPECT_EQ(TransferPhoto(transfer.fields, transfer.random, transfer.copy).warning,
              "not confirmed");
    EXPECT_EQ(transfer.record.Label3.text(), "KC314221.JPGという名前で保存しました。");
    EXPECT_EQ(transfer.record.Timer1.interval(), 5000);
}

TEST(TransferPhoto, EveryClickMakesANewName) {
    Transfer transfer({"KC111111.JPG", "KC432143.JPG"});
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);
    // Moves the interval off 5000, so that the last check proves the second transfer sets it anew.
    transfer.record.Timer1.setInterval(1234);
    TransferPhoto(transfer.fields, transfer.random, transfer.copy);
    EXPECT_EQ(transfer.record.Text3.text(), "F:\\DCIM\\100KKC24\\KC432143.JPG");
    EXPECT_EQ(transfer.record.Label3.text(), "KC432143.JPGという名前で保存しました。");
    EXPECT_EQ(transfer.record.Timer1.interval(), 5000);
}

} // namespace
