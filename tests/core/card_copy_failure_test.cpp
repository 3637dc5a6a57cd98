#include "card_fixture.h"
#include "transfer_error.h"

#include <functional>
#include <sys/stat.h>

namespace {

enum class Names { Source, Destination, CameraFolder };

struct FailureCase {
    const char* what;
    TransferFailure failure;
    Names names;
    // Prepares the fault and returns the source text and the drive text.
    std::function<std::pair<std::string, std::string>(CardTest&, FaultyIo&)> arrange;
};

void PrintTo(const FailureCase& failureCase, std::ostream* out) {
    *out << failureCase.what;
}

class CardCopyFailure : public CardTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CardCopyFailure, ReportsTheCauseAndLeavesTheCardAsItWas) {
    writeFile(camera / "KC444444.JPG", "earlier photo");
    source("large.jpg", randomBytes(3 << 20, 5));
    record.Label3.setText("KC444444.JPGという名前で保存しました。");
    record.Timer1.setInterval(5000);
    const auto [sourceText, drive] = GetParam().arrange(*this, io);
    const auto cardsBefore = cards();
    try {
        transfer(sourceText, drive);
        FAIL() << "no error";
    } catch (const TransferError& error) {
        EXPECT_EQ(failureName(error.failure()), failureName(GetParam().failure));
        const std::string destination = record.Text3.text();
        const std::string named[] = {sourceText, destination,
                                     destination.substr(0, destination.rfind('\\'))};
        EXPECT_NE(std::string(error.what()).find("「" + named[static_cast<int>(GetParam().names)]),
                  std::string::npos)
            << error.what();
        if (error.failure() == TransferFailure::DriveNotFound) {
            EXPECT_NE(std::string(error.what()).find(table.string()), std::string::npos);
        }
    }
    EXPECT_EQ(cards(), cardsBefore);
    EXPECT_EQ(record.Label3.text(), "KC444444.JPGという名前で保存しました。");
    EXPECT_EQ(record.Timer1.interval(), 5000);
    EXPECT_EQ(record.Text4.text(), "KC123413.JPG");
}

std::pair<std::string, std::string> largeSource(CardTest& test) {
    return {(test.root.path() / "sources" / "large.jpg").string(), "F"};
}

INSTANTIATE_TEST_SUITE_P(
    Causes, CardCopyFailure,
    ::testing::Values(
        FailureCase{
            "prompt text as source", TransferFailure::SourceMissing, Names::Source,
            [](CardTest&, FaultyIo&) {
                return std::pair<std::string, std::string>{"miniSDへ移動させるファイルを選択", "F"};
            }},
        FailureCase{"empty source", TransferFailure::SourceMissing, Names::Source,
                    [](CardTest&, FaultyIo&) {
                        return std::pair<std::string, std::string>{"", "F"};
                    }},
        FailureCase{"mistyped path", TransferFailure::SourceMissing, Names::Source,
                    [](CardTest& card, FaultyIo&) {
                        return std::pair{(card.root.path() / "sources" / "hana.jgp").string(),
                                         std::string("F")};
                    }},
        FailureCase{"mistyped path and unmapped drive", TransferFailure::SourceMissing,
                    Names::Source,
                    [](CardTest& card, FaultyIo&) {
                        return std::pair{(card.root.path() / "sources" / "hana.jgp").string(),
                                         std::string("G")};
                    }},
        FailureCase{"folder as source", TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest& card, FaultyIo&) {
                        return std::pair{(card.root.path() / "sources").string(), std::string("F")};
                    }},
        FailureCase{"FIFO as source", TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest& card, FaultyIo&) {
                        const auto fifo = card.root.path() / "fifo";
                        ::mkfifo(fifo.c_str(), 0600);
                        return std::pair{fifo.string(), std::string("F")};
                    }},
        FailureCase{"device as source", TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest&, FaultyIo&) {
                        return std::pair<std::string, std::string>{"/dev/zero", "F"};
                    }},
        FailureCase{"source refused", TransferFailure::SourceUnreadable, Names::Source,
                    [](CardTest& card, FaultyIo& faults) {
                        auto texts = largeSource(card);
                        faults.openFailsFor = texts.first;
                        faults.openError = EACCES;
                        return texts;
                    }},
        FailureCase{"source read error in mid-copy", TransferFailure::SourceUnreadable,
                    Names::Source,
                    [](CardTest& card, FaultyIo& faults) {
                        faults.readError = EIO;
                        return largeSource(card);
                    }},
        FailureCase{"unmapped drive", TransferFailure::DriveNotFound, Names::Destination,
                    [](CardTest& card, FaultyIo&) {
                        return std::pair{largeSource(card).first, std::string("G")};
                    }},
        FailureCase{"drive text with colon", TransferFailure::InvalidDestination,
                    Names::Destination,
                    [](CardTest& card, FaultyIo&) {
                        return std::pair{largeSource(card).first, std::string("F:")};
                    }},
        FailureCase{"card without camera folder", TransferFailure::CameraFolderMissing,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyIo&) {
                        return std::pair{largeSource(card).first, std::string("H")};
                    }},
        FailureCase{"card full", TransferFailure::CardFull, Names::Destination,
                    [](CardTest& card, FaultyIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeError = ENOSPC;
                        return largeSource(card);
                    }},
        FailureCase{"card full, told by EPERM", TransferFailure::CardFull, Names::Destination,
                    [](CardTest& card, FaultyIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeError = EPERM;
                        faults.freeSpace = 0;
                        return largeSource(card);
                    }},
        FailureCase{"write-protected card", TransferFailure::CardReadOnly, Names::Destination,
                    [](CardTest& card, FaultyIo& faults) {
                        faults.createError = EROFS;
                        return largeSource(card);
                    }},
        FailureCase{"write error in mid-copy", TransferFailure::IoError, Names::Destination,
                    [](CardTest& card, FaultyIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeError = EIO;
                        return largeSource(card);
                    }},
        FailureCase{"flush error", TransferFailure::IoError, Names::Destination,
                    [](CardTest& card, FaultyIo& faults) {
                        faults.fsyncError = EIO;
                        return largeSource(card);
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& row) {
        std::string name = row.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
