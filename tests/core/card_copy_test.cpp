#include "card_fixture.h"
#include "card_temporaries.h"
#include "clock_random_source.h"
#include "transfer_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Held as a transfer of another window holds the temporary it is still writing.
class FileBeingWritten {
public:
#ifdef _WIN32
    explicit FileBeingWritten(const std::filesystem::path& path)
        : handle_(
              ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~FileBeingWritten() {
        ::CloseHandle(handle_);
    }

private:
    HANDLE handle_;
#else
    explicit FileBeingWritten(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~FileBeingWritten() {
        ::close(fd_);
    }

private:
    int fd_;
#endif
};

using CardCopy = CardTest;

TEST_F(CardCopy, CopiesEveryByteUnderThePhotoName) {
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"empty.jpg", 0},
        {"small.png", 1000},
        {"large.bin", 5 * 1024 * 1024 + 17},
        {"花の写真.jpeg", 4096},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        const std::string content = randomBytes(c.size, seed++);
        const std::string photo = "KC" + std::to_string(111110 + seed) + ".JPG";
        transfer(source(c.name, content), "F", {photo});
        EXPECT_EQ(readFile(camera / photo), content) << c.name;
        EXPECT_EQ(record.Label3.text(), photo + "という名前で保存しました。");
    }
    EXPECT_EQ(folderContents(camera).size(), std::size(cases)) << "no temporaries left behind";
}

TEST_F(CardCopy, KeepsTheModificationTime) {
    const auto original = pathFromUtf8(source("original.jpg", "picture"));
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(original, written);
    transfer(sourceText("original.jpg"));
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "picture");
    EXPECT_EQ(std::filesystem::last_write_time(camera / "KC123413.JPG"),
              std::filesystem::last_write_time(original));
    EXPECT_LT(std::filesystem::last_write_time(original), written + std::chrono::seconds(1));
}

#ifndef _WIN32
TEST_F(CardCopy, FollowsSymbolicLinks) {
    const auto original = pathFromUtf8(source("original.jpg", "picture"));
    std::filesystem::create_symlink(original, sources / "link.jpg");
    transfer(sourceText("link.jpg"));
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "picture");
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(camera / "KC123413.JPG")));
}
#endif

TEST_F(CardCopy, ReadsASourceWrittenWithADriveLetter) {
    std::filesystem::create_directories(cardF / pathFromUtf8("写真"));
    writeFile(cardF / pathFromUtf8("写真") / pathFromUtf8("花.jpg"), "hana");
    transfer("f:\\写真\\花.jpg");
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "hana");
}

TEST_F(CardCopy, DriveTextsAreUsedAsTyped) {
    const auto path = source("a.jpg", "a");
    const struct {
        const char* drive;
        std::optional<TransferFailure> failure;
    } cases[] = {
        {"F", std::nullopt},
        {"f", std::nullopt},
        {"F:", TransferFailure::InvalidDestination},
        {"", TransferFailure::InvalidDestination},
        {"G", TransferFailure::DriveNotFound},
    };
    int photo = 0;
    for (const auto& c : cases) {
        const std::string name = "KC11111" + std::to_string(++photo) + ".JPG";
        std::optional<TransferFailure> failure;
        try {
            transfer(path, c.drive, {name});
        } catch (const TransferError& error) {
            failure = error.failure();
        }
        EXPECT_EQ(failure, c.failure) << c.drive;
        EXPECT_EQ(std::filesystem::exists(camera / name), !c.failure) << c.drive;
        EXPECT_EQ(record.Text3.text(), std::string(c.drive) + ":\\DCIM\\100KKC24\\" + name);
    }
}

TEST_F(CardCopy, NeverReplacesAPhotoAlreadyOnTheCard) {
    writeFile(camera / "KC111111.JPG", "older photo");
    transfer(source("new.jpg", "new photo"), "F", {"KC111111.JPG", "KC222222.JPG"});
    EXPECT_EQ(readFile(camera / "KC111111.JPG"), "older photo");
    EXPECT_EQ(readFile(camera / "KC222222.JPG"), "new photo");
    EXPECT_EQ(record.Label3.text(), "KC222222.JPGという名前で保存しました。");
}

// The name check is not what protects a photo: the rename itself refuses to replace.
TEST_F(CardCopy, APhotoThatAppearsDuringTheCopyIsKept) {
#ifdef _WIN32
    const bool modes[] = {true};
#else
    const bool modes[] = {true, false};
#endif
    for (const bool exclusiveRenameWorks : modes) {
        SCOPED_TRACE(exclusiveRenameWorks ? "exclusive rename" : "claimed name");
        std::filesystem::remove_all(camera);
        std::filesystem::create_directories(camera);
#ifndef _WIN32
        if (!exclusiveRenameWorks) {
            io.renameNoReplaceError = EINVAL;
            io.linkError = EPERM;
        }
#endif
        bool raced = false;
        io.beforePublish = [&](const std::string& name) {
            if (!std::exchange(raced, true))
                writeFile(camera / name, "taken by the phone");
        };
        transfer(source("new.jpg", "mine"), "F", {"KC111111.JPG", "KC222222.JPG"});
        EXPECT_EQ(readFile(camera / "KC111111.JPG"), "taken by the phone");
        EXPECT_EQ(readFile(camera / "KC222222.JPG"), "mine");
        EXPECT_EQ(folderContents(camera).size(), 2u);
    }
}

#ifndef _WIN32
TEST_F(CardCopy, PublishesWithoutAnExclusiveRename) {
    const struct {
        const char* fileSystem;
        int linkError;
    } cases[] = {{"hard links", 0}, {"no hard links", EPERM}};
    int photo = 0;
    for (const auto& c : cases) {
        io.renameNoReplaceError = EINVAL;
        io.linkError = c.linkError;
        const std::string name = "KC33333" + std::to_string(++photo) + ".JPG";
        transfer(source("p.jpg", c.fileSystem), "F", {name});
        EXPECT_EQ(readFile(camera / name), c.fileSystem);
    }
    EXPECT_EQ(folderContents(camera).size(), 2u);
}
#endif

TEST_F(CardCopy, AFullFolderFailsAndStaysAsItWas) {
    for (const char a : {'1', '2', '3', '4'})
        for (const char b : {'1', '2', '3', '4'})
            for (const char c : {'1', '2', '3', '4'})
                for (const char d : {'1', '2', '3', '4'})
                    for (const char e : {'1', '2', '3', '4'})
                        for (const char f : {'1', '2', '3', '4'})
                            writeFile(camera / std::string{'K', 'C', a, b, c, d, e, f, '.', 'J',
                                                           'P', 'G'},
                                      "");
    const auto before = folderContents(camera);
    SystemClock clock;
    ClockRandomSource random(clock);
    record.Text1.setText(source("a.jpg", "a"));
    record.Text2.setText("F");
    auto fields = record.fields();
    try {
        TransferPhoto(fields, random, copy);
        FAIL() << "no error";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::NameTaken);
    }
    EXPECT_EQ(io.writes, 0);
    EXPECT_EQ(folderContents(camera), before);
}

TEST_F(CardCopy, RemovesTemporariesLeftByAKilledTransferAndNothingElse) {
    for (const char* name :
         {"PLMK1234.TMP", "PLMKABCD.TMP", "KC111111.JPG", "NOTES.TMP", "PLMK12.TMP"})
        writeFile(camera / name, name);
    {
        const FileBeingWritten writing(camera / "PLMKABCD.TMP");
        transfer(source("a.jpg", "a"));
    }
    const auto left = folderContents(camera);
    EXPECT_FALSE(left.contains("PLMK1234.TMP"));
    for (const char* kept : {"PLMKABCD.TMP", "KC111111.JPG", "NOTES.TMP", "PLMK12.TMP"})
        EXPECT_EQ(left.at(kept), kept);
    EXPECT_EQ(left.at("KC123413.JPG"), "a");
}

TEST_F(CardCopy, WritesIntoATemporaryThePhoneDoesNotList) {
    std::map<std::string, std::string> beforePublish;
    io.beforePublish = [&](const std::string&) { beforePublish = folderContents(camera); };
    transfer(source("a.jpg", "complete"));
    ASSERT_EQ(beforePublish.size(), 1u);
    const auto& [temporary, content] = *beforePublish.begin();
    EXPECT_TRUE(isTemporaryName(temporary)) << temporary;
    EXPECT_NE(temporary.substr(0, 2), "KC");
    EXPECT_EQ(content, "complete");
}

} // namespace
