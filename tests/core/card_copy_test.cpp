#include "platform/card/card_temporaries.h"
#ifndef _WIN32
#include "platform/card/posix_card_access.h"
#endif
#include "platform/interfaces/transfer_error.h"
#include "platform/random/clock_random_source.h"
#include "tests/support/card_fixture.h"
#include "transfer/photo_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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

// A card whose folders a computer named in lower case is the phone's all the same.
TEST_F(CardCopy, FindsTheCameraFolderInAnyCase) {
    std::filesystem::rename(cardF / "DCIM", cardF / "renamed");
    std::filesystem::rename(cardF / "renamed", cardF / "dcim");
    std::filesystem::rename(cardF / "dcim" / "100KKC24", cardF / "dcim" / "renamed");
    std::filesystem::rename(cardF / "dcim" / "renamed", cardF / "dcim" / "100kkc24");
    transfer(source("a.jpg", "photo"));
    EXPECT_EQ(folderContents(cardF / "dcim" / "100kkc24"),
              (std::map<std::string, std::string>{{"KC123413.JPG", "photo"}}));
}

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
        SCOPED_TRACE(exclusiveRenameWorks ? "exclusive rename" : "under the folder lock");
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
        // Only the complete temporary ever takes the photo's name: no empty file claims it.
        EXPECT_FALSE(io.createdOpen().contains(name));
    }
    EXPECT_EQ(folderContents(camera).size(), 2u);
}
#endif

#ifndef _WIN32
// Without an exclusive rename, running transfers publish one at a time under a lock on the
// camera folder; one that waits for it can still be cancelled.
TEST_F(CardCopy, PublishingWithoutAnExclusiveRenameWaitsForTheFolderLock) {
    struct Cancellable : CopyProgress {
        bool cancelled() const override { return cancel; }
        std::atomic<bool> cancel = false;
    };
    io.renameNoReplaceError = EINVAL;
    io.linkError = EPERM;
    const std::string text = source("a.jpg", "photo");
    for (const bool cancelWhileWaiting : {false, true}) {
        SCOPED_TRACE(cancelWhileWaiting ? "cancelled while waiting" : "waiting");
        const int held = ::open(camera.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        Cancellable progress;
        std::optional<TransferFailure> failure;
        std::thread transfer([&] {
            try {
                transferWith(progress, text);
            } catch (const TransferError& error) {
                failure = error.failure();
            }
        });
        for (int i = 0; i < 1000 && !std::filesystem::exists(camera / "PL123413.TMP"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(std::filesystem::exists(camera / "KC123413.JPG"));
        if (cancelWhileWaiting) {
            progress.cancel = true;
            transfer.join();
            ::close(held);
            EXPECT_EQ(failure, TransferFailure::Cancelled);
            EXPECT_TRUE(folderContents(camera).empty());
        } else {
            ::close(held);
            transfer.join();
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
            std::filesystem::remove(camera / "KC123413.JPG");
        }
    }
}

// Another transfer holding the lock is tried again less and less often, and after a second the
// user is told what the copy waits for.
TEST_F(CardCopy, AWaitForAnotherTransfersLockBacksOffAndIsTold) {
    struct Waiting : CopyProgress {
        void waitingForAnotherCopy() override {
            ++told;
            ::close(held);
        }
        int held = -1;
        int told = 0;
    };
    io.fileSystemNameShown = "fuse.fusefat";
    Waiting progress;
    progress.held = ::open(camera.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(progress.held, LOCK_EX), 0);
    const auto started = std::chrono::steady_clock::now();
    transferWith(progress, source("a.jpg", "photo"));
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
    EXPECT_EQ(progress.told, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    // Every 5 ms that would be two hundred tries.
    using std::chrono::milliseconds;
    const std::vector<milliseconds> doubling{milliseconds(5),  milliseconds(10), milliseconds(20),
                                             milliseconds(40), milliseconds(80), milliseconds(160),
                                             milliseconds(200)};
    ASSERT_GE(io.pauses.size(), doubling.size());
    EXPECT_TRUE(std::equal(doubling.begin(), doubling.end(), io.pauses.begin()));
    EXPECT_EQ(*std::max_element(io.pauses.begin(), io.pauses.end()), milliseconds(200));
    EXPECT_EQ(io.folderLockTries, static_cast<int>(io.pauses.size()) + 1);
}

// Waiting for another transfer's lock is no silence of the card while the card answers a look
// and the holder, another copy of the program, shows its steps; it is where either stands still.
// Each row: what the holder does in each pause of the waiting copy ('s' a step, '.' nothing,
// 'x' it ends, 'f' the card fails the look from then on), and after which pauses the waiting
// copy has told that the other copy moved on ('M').
TEST_F(CardCopy, AWaitForTheLockIsSilenceOnlyWhereTheCardOrItsHolderStandsStill) {
    struct Watching : CopyProgress {
        void anotherCopyMoved() override { moves.back() = 'M'; }
        std::string moves;
    };
    const struct {
        const char* holder;
        bool holderShowsSteps;
        const char* moves;
        std::optional<TransferFailure> failure;
    } cases[] = {
        {"sssssx", true, "MMMMMM", std::nullopt},
        {"ss....sx", true, "MM....MM", std::nullopt},
        // A program that shows no steps is judged by the card's answer alone.
        {".....x", false, "MMMMMM", std::nullopt},
        // Ended without a word: its lock went with it.
        {"s.x", true, "M.M", std::nullopt},
        {"ss....f", true, "MM.....", TransferFailure::CardRemoved},
    };
    io.renameNoReplaceError = EINVAL;
    io.linkError = EPERM;
    const std::string text = source("a.jpg", "photo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        PosixIo holderIo;
        DriveTable drives(table);
        auto holder = std::make_unique<PosixCardAccess>(drives, holderIo);
        holder->openCameraFolder(*parseDrivePath("F:\\DCIM\\100KKC24"));
        ASSERT_TRUE(holder->tryLockFolder());
        if (c.holderShowsSteps)
            holder->stepUnderLock();
        Watching progress;
        std::size_t pause = 0;
        io.duringPause = [&] {
            const char now = c.holder[std::min(pause++, std::strlen(c.holder) - 1)];
            progress.moves += '.';
            if (now == 's' && c.holderShowsSteps)
                holder->stepUnderLock();
            else if (now == 'x')
                holder.reset();
            else if (now == 'f') {
                io.lookupFailsFor = "KC123413.JPG";
                io.lookupFault = Fault::Io;
                io.diskGoneShown = true;
            }
        };
        std::optional<TransferFailure> failure;
        try {
            transferWith(progress, text);
        } catch (const TransferError& error) {
            failure = error.failure();
        }
        io.duringPause = nullptr;
        io.lookupFault = Fault::None;
        io.diskGoneShown.reset();
        EXPECT_EQ(progress.moves, c.moves);
        EXPECT_EQ(failure, c.failure);
        if (failure) {
            EXPECT_TRUE(folderContents(camera).empty());
        } else {
            EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
            std::filesystem::remove(camera / "KC123413.JPG");
        }
    }
}

// The holder shows its steps all through its publication: the look-up, the rename and each
// flush after it, until its lock goes with the end of its copy.
TEST_F(CardCopy, APublicationUnderTheLockShowsEachOfItsSteps) {
    io.renameNoReplaceError = EINVAL;
    io.linkError = EPERM;
    PosixIo watcherIo;
    DriveTable drives(table);
    PosixCardAccess watcher(drives, watcherIo);
    watcher.openCameraFolder(*parseDrivePath("F:\\DCIM\\100KKC24"));
    std::vector<std::optional<std::uint64_t>> seen;
    io.onFlush = [&] { seen.push_back(watcher.lockHolderSteps()); };
    transfer(source("a.jpg", "photo"));
    io.onFlush = nullptr;
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
    // The two flushes before the publication, then the photo's and the folder's after the lock,
    // the look-up and the rename.
    const std::vector<std::optional<std::uint64_t>> shown{std::nullopt, std::nullopt, 3, 4};
    EXPECT_EQ(seen, shown);
    EXPECT_EQ(watcher.lockHolderSteps(), std::nullopt);
    EXPECT_TRUE(watcher.tryLockFolder());
}
#endif

TEST_F(CardCopy, AFullFolderFailsAndStaysAsItWas) {
    for (const std::string& name : AllPhotoNames())
        writeFile(camera / name, "");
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
         {"PL123456.TMP", "PL222222.TMP", "KC111111.JPG", "NOTES.TMP", "PLMK12.TMP", "PL12.TMP"})
        writeFile(camera / name, name);
    {
        const FileBeingWritten writing(camera / "PL222222.TMP");
        transfer(source("a.jpg", "a"));
    }
    const auto left = folderContents(camera);
    EXPECT_FALSE(left.contains("PL123456.TMP"));
    for (const char* kept : {"PL222222.TMP", "KC111111.JPG", "NOTES.TMP", "PLMK12.TMP", "PL12.TMP"})
        EXPECT_EQ(left.at(kept), kept);
    EXPECT_EQ(left.at("KC123413.JPG"), "a");
}

#ifndef _WIN32
// A FIFO would block an open for ever; a link may point anywhere.
TEST_F(CardCopy, CleanUpTouchesOnlyRegularFiles) {
    const auto outside = root.path() / "outside.txt";
    writeFile(outside, "not on the card");
    ASSERT_EQ(::mkfifo((camera / "PL333333.TMP").c_str(), 0600), 0);
    std::filesystem::create_symlink(outside, camera / "PL444444.TMP");
    std::filesystem::create_directory(camera / "PL111111.TMP");
    transfer(source("a.jpg", "a"));
    EXPECT_TRUE(std::filesystem::is_fifo(camera / "PL333333.TMP"));
    EXPECT_TRUE(std::filesystem::is_symlink(camera / "PL444444.TMP"));
    EXPECT_TRUE(std::filesystem::is_directory(camera / "PL111111.TMP"));
    EXPECT_EQ(readFile(outside), "not on the card");
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "a");
}

#endif

// What a transfer killed at each step of publishing by a ready name and a claim (earlier
// versions, on Linux, where the card had no exclusive rename) left, and what the next transfer
// on either system makes of it.
TEST_F(CardCopy, TheNextTransferRepairsAPublicationCutShort) {
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* killed;
        Files before;
        Files after;
    } cases[] = {
        {"while writing", {{"PL123456.TMP", "half"}}, {}},
        {"once ready", {{"PR123456.TMP", "whole"}}, {}},
        {"after the claim",
         {{"PR123456.TMP", "whole"}, {"KC123456.JPG", ""}},
         {{"KC123456.JPG", "whole"}}},
        {"while writing, beside an empty photo of the phone's",
         {{"PL123456.TMP", "half"}, {"KC123456.JPG", ""}},
         {{"KC123456.JPG", ""}}},
    };
#ifndef _WIN32
    io.renameNoReplaceError = EINVAL;
    io.linkError = EPERM;
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killed);
        std::filesystem::remove_all(camera);
        std::filesystem::create_directories(camera);
        for (const auto& [name, content] : c.before)
            writeFile(camera / name, content);
        transfer(source("next.jpg", "next"), "F", {"KC222222.JPG"});
        Files expected = c.after;
        expected["KC222222.JPG"] = "next";
        EXPECT_EQ(folderContents(camera), expected);
    }
}

#ifndef _WIN32
// A letter linked by hand to the card's DCIM or camera folder, by a relative link or through
// another link, names the card; a DCIM that leads off the card is still refused.
TEST_F(CardCopy, AHandLinkedLetterNamesTheCardOfItsFolder) {
    const auto photo = source("a.jpg", "photo");
    std::filesystem::create_directory_symlink(cardF / "DCIM", root.path() / "dcim-link");
    const std::filesystem::path offCard = root.path() / "off-card";
    std::filesystem::create_directories(offCard / "DCIM" / "100KKC24");
    std::filesystem::create_directory_symlink(offCard / "DCIM", cardH / "DCIM");
    const struct {
        char letter;
        std::filesystem::path pointed;
        std::optional<TransferFailure> failure;
    } cases[] = {
        {'d', cardF / "DCIM", std::nullopt},
        {'c', camera, std::nullopt},
        {'r', std::filesystem::path("../card/DCIM/100KKC24"), std::nullopt},
        {'l', root.path() / "dcim-link", std::nullopt},
        {'v', cardH / "DCIM", TransferFailure::CameraFolderNotAFolder},
    };
    std::vector<std::string> names = {"KC111111.JPG", "KC222222.JPG", "KC333333.JPG",
                                      "KC444444.JPG", "KC121212.JPG"};
    for (const auto& c : cases) {
        std::filesystem::create_directory_symlink(c.pointed, table / std::string(1, c.letter));
        const std::string name = names.front();
        names.erase(names.begin());
        try {
            transfer(photo, std::string(1, c.letter), {name});
            EXPECT_FALSE(c.failure) << c.letter << " -> " << c.pointed;
            EXPECT_EQ(readFile(camera / name), "photo") << c.letter << " -> " << c.pointed;
        } catch (const TransferError& error) {
            EXPECT_EQ(std::optional(error.failure()), c.failure)
                << c.letter << " -> " << c.pointed << ": " << error.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(offCard / "DCIM" / "100KKC24"));
    EXPECT_EQ(folderContents(camera).size(), 4u);
}

// The messages say what to do: which letter, where its link points, and that the window maps
// it when asked again; never a shell command.
TEST_F(CardCopy, AMissingDriveIsExplainedWithHowTheWindowMapsIt) {
    PosixFileCopy& copyWithCards = copy;
    std::filesystem::create_directory_symlink(root.path() / "unplugged", table / "g");
    const auto photo = source("a.jpg", "a");
    std::filesystem::create_symlink(photo, table / "p");
    std::filesystem::create_symlink("k", table / "j");
    std::filesystem::create_symlink("j", table / "k");
    const struct {
        const char* drive;
        std::vector<std::string> told;
    } cases[] = {
        {"Q", {"ドライブ Q", "もう一度「実行」を押すと、ドライブ Q として使うminiSDを選べます。"}},
        {"G",
         {"ドライブ G", "「" + (root.path() / "unplugged").string() + "」を指していますが、その",
          "もう一度「実行」を押すと、ドライブ G として使うminiSDを選べます。"}},
        {"P",
         {"ドライブ P", "「" + photo + "」を指していますが、フォルダーとして開けません",
          "フォルダーではありません", "ドライブ P として使うminiSDを選べます。"}},
        {"J",
         {"ドライブ J", "を指していますが、フォルダーとして開けません",
          "シンボリックリンクが循環しています", "ドライブ J として使うminiSDを選べます。"}},
    };
    for (const auto& c : cases) {
        try {
            copyWithCards.copy(photo, std::string(c.drive) + ":\\DCIM\\100KKC24\\KC123413.JPG");
            ADD_FAILURE() << "copied";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.failure(), TransferFailure::DriveNotFound);
            for (const std::string& part : c.told)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos)
                    << part << " not in " << error.what();
            EXPECT_EQ(std::string(error.what()).find("ln -s"), std::string::npos);
        }
    }
    // A mount point with no card in it, and a card without its camera folder.
    io.mountRoot = false;
    try {
        copyWithCards.copy(photo, "H:\\DCIM\\100KKC24\\KC123413.JPG");
        ADD_FAILURE() << "copied";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::CardNotInserted);
        EXPECT_NE(std::string(error.what()).find("ドライブ H（" + cardH.string() + "）"),
                  std::string::npos)
            << error.what();
    }
    // A folder with things of its own in it is no mount point waiting for a card: not a card.
    writeFile(cardH / "notes.txt", "not a card");
    try {
        copyWithCards.copy(photo, "H:\\DCIM\\100KKC24\\KC123413.JPG");
        ADD_FAILURE() << "copied";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::DriveNotACard);
        for (const std::string& part :
             {"ドライブ H（" + cardH.string() + "）は電話のminiSDではありません",
              std::string("もう一度「実行」を押し、ドライブ H として使うminiSDを選んでください")})
            EXPECT_NE(std::string(error.what()).find(part), std::string::npos)
                << part << " not in " << error.what();
    }
    std::filesystem::remove(cardH / "notes.txt");
    io.mountRoot = true;
    try {
        copyWithCards.copy(photo, "H:\\DCIM\\100KKC24\\KC123413.JPG");
        ADD_FAILURE() << "copied";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::CameraFolderMissing);
        EXPECT_NE(
            std::string(error.what())
                .find("「H:\\DCIM\\100KKC24」（" + (cardH / "DCIM" / "100KKC24").string() + "）"),
            std::string::npos)
            << error.what();
    }
}
#endif

TEST_F(CardCopy, WritesIntoATemporaryThePhoneDoesNotList) {
    std::map<std::string, std::string> beforePublish;
    io.beforePublish = [&](const std::string&) { beforePublish = folderContents(camera); };
    transfer(source("a.jpg", "complete"));
    ASSERT_EQ(beforePublish.size(), 1u);
    const auto& [temporary, content] = *beforePublish.begin();
    EXPECT_EQ(photoOfTemporary(temporary), "KC123413.JPG") << temporary;
#ifdef _WIN32
    EXPECT_EQ(content, "") << "held without sharing, so no other program can read or remove it";
#else
    EXPECT_EQ(content, "complete");
#endif
}

TEST_F(CardCopy, ASourceThatChangesDuringTheCopyIsNotSaved) {
    const auto rewriteAt = [](std::vector<std::streamoff> offsets) {
        return [offsets](const std::filesystem::path& path) {
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            for (const std::streamoff offset : offsets) {
                file.seekp(offset);
                file << "XXXX";
            }
        };
    };
    enum class When { AfterTheFirstRead, OnceWritten };
    const struct {
        const char* change;
        std::function<void(const std::filesystem::path&)> apply;
        When when = When::AfterTheFirstRead;
        // Times that did not move, as on FAT or ext2 within the second of the last edit.
        bool timesStill = false;
    } cases[] = {
        {"cut to nothing", [](const auto& path) { std::filesystem::resize_file(path, 0); }},
        {"grown",
         [](const auto& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; }},
        {"rewritten at the same size", rewriteAt({0})},
        // The copy would be the old head with the new tail.
        {"rewritten at the same size, its times still", rewriteAt({0, (3 << 20) - 4}),
         When::AfterTheFirstRead, true},
        {"rewritten once copied, its times still", rewriteAt({1 << 20}), When::OnceWritten, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string text = source("large.jpg", randomBytes(3 << 20, 9));
        const auto before = cards();
        io.sourceTimesFrozen = c.timesStill;
        const auto change = [&] { c.apply(pathFromUtf8(text)); };
        if (c.when == When::AfterTheFirstRead)
            io.afterFirstRead = change;
        else
            io.afterFileFlush = change;
        try {
            transfer(text);
            ADD_FAILURE() << "saved";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.failure(), TransferFailure::SourceChanged);
            EXPECT_NE(std::string(error.what()).find("変更"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(cards() == before) << "kept something";
        io.afterFileFlush = nullptr;
    }
}

// Asks to stop once the copy has reached a phase; records every step it is told of.
class CancelAt : public CopyProgress {
public:
    explicit CancelAt(std::optional<Phase> phase = std::nullopt) : phase_(phase) {}
    void advanced(Phase phase, std::uint64_t done, std::uint64_t total) override {
        steps.push_back({phase, done, total});
        if (phase == phase_)
            cancel = true;
    }
    bool cancelled() const override { return cancel; }

    struct Step {
        Phase phase;
        std::uint64_t done, total;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps;
    bool cancel = false;

private:
    std::optional<Phase> phase_;
};

TEST_F(CardCopy, TellsHowTheWritingAndTheReadingBackGetOn) {
    constexpr std::uint64_t mib = 1 << 20;
    const std::string content = randomBytes(2 * mib + 5, 4);
    CancelAt progress;
    transferWith(progress, source("a.jpg", content));
    using Phase = CopyProgress::Phase;
    const std::uint64_t total = 2 * mib + 5;
    ASSERT_GE(progress.steps.size(), 4u);
    EXPECT_EQ(std::vector(progress.steps.begin(), progress.steps.begin() + 3),
              (std::vector<CancelAt::Step>{{Phase::Writing, mib, total},
                                           {Phase::Writing, 2 * mib, total},
                                           {Phase::Writing, total, total}}));
    // The reading back overlaps the writing where it can, and is told of once it is done.
    for (auto step = progress.steps.begin() + 3; step != progress.steps.end(); ++step) {
        EXPECT_EQ(step->phase, Phase::Verifying);
        EXPECT_EQ(step->total, total);
        EXPECT_LE(step->done, total);
    }
    EXPECT_EQ(progress.steps.back().done, total);
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), content);
}

TEST_F(CardCopy, ACancelAtAnyPhaseLeavesTheCardAsItWas) {
    using Phase = CopyProgress::Phase;
    const struct {
        const char* when;
        std::optional<Phase> phase;
        bool atFlush;
    } cases[] = {
        {"while writing", Phase::Writing, false},
        {"while flushing", std::nullopt, true},
        {"while reading back", Phase::Verifying, false},
    };
    writeFile(camera / "KC444444.JPG", "earlier photo");
    const std::string text = source("large.jpg", randomBytes(3 << 20, 5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const auto before = cards();
        CancelAt progress(c.phase);
        io.afterFileFlush = [&] { progress.cancel = c.atFlush || progress.cancel; };
        try {
            transferWith(progress, text);
            ADD_FAILURE() << "not cancelled";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.failure(), TransferFailure::Cancelled);
        }
        EXPECT_EQ(cards(), before);
    }
}

TEST_F(CardCopy, ACardThatReturnsOtherBytesIsCaught) {
    io.corruptReadBack = true;
    const std::string text = source("large.jpg", randomBytes(3 << 20, 6));
    const auto before = cards();
    // Read past the cache, and, where a file system has no such reads, through a cache shown to
    // hold none of it.
#ifdef _WIN32
    const bool modes[] = {true};
#else
    const bool modes[] = {true, false};
#endif
    for (const bool directReads : modes) {
        SCOPED_TRACE(directReads ? "past the cache" : "through the cache");
#ifndef _WIN32
        io.directReadsRefused = !directReads;
#endif
        try {
            transfer(text);
            ADD_FAILURE() << "saved";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.failure(), TransferFailure::CardMismatch);
            EXPECT_NE(std::string(error.what()).find("読み戻した"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(cards(), before);
    }
}

#ifdef _WIN32
// The read-back goes past the system's cache; where that is known not to reach the card (Wine,
// whose files have no O_DIRECT), the photo is saved with a warning, never confirmed.
TEST_F(CardCopy, TheReadBackComesFromTheCardOrTheWarningSaysSo) {
    const struct {
        const char* system;
        bool uncachedReadsReachTheCard;
    } cases[] = {
        {"Windows, whose uncached reads reach the card", true},
        {"Wine, whose uncached reads come from memory", false},
    };
    const std::string content = randomBytes((3 << 20) + 5, 8);
    const std::string text = source("large.jpg", content);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        io.uncachedReadsReachTheDeviceShown = c.uncachedReadsReachTheCard;
        std::filesystem::remove(camera / "KC123413.JPG");
        const CopyOutcome outcome = transfer(text);
        EXPECT_EQ(readFile(camera / "KC123413.JPG"), content);
        EXPECT_EQ(record.Label3.text(), "KC123413.JPGという名前で保存しました。");
        EXPECT_EQ(outcome.warning.empty(), c.uncachedReadsReachTheCard) << outcome.warning;
        if (!c.uncachedReadsReachTheCard) {
            EXPECT_NE(outcome.warning.find("確かめられませんでした"), std::string::npos)
                << outcome.warning;
            EXPECT_NE(outcome.warning.find("F:\\DCIM\\100KKC24\\KC123413.JPG"), std::string::npos)
                << outcome.warning;
        }
    }
}
#endif

#ifndef _WIN32
namespace {

// Whether this machine's test folder takes reads past the cache at all.
bool takesDirectReads(const std::filesystem::path& folder) {
    writeFile(folder / "probe", "probe");
    PosixIo io;
    const int fd = io.open((folder / "probe").c_str(), O_RDONLY);
    const bool direct = fd >= 0 && io.setDirectReads(fd, true) == 0;
    io.close(fd);
    std::filesystem::remove(folder / "probe");
    return direct;
}

} // namespace

// A FUSE driver shows the bytes only once their writer is closed: the temporary is read back
// through a descriptor opened then, and opened by its name for nothing else (each open scans a
// nearly full FAT folder).
TEST_F(CardCopy, ThroughFuseTheTemporaryIsReadBackOnceClosed) {
    io.fuseShown = true;
    const std::string bytes = randomBytes(3 << 20, 8);
    transfer(source("large.jpg", bytes));
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), bytes);
    EXPECT_EQ(io.bytesReadBack, bytes.size());
    EXPECT_EQ(io.temporaryOpens, 2) << "created, then opened to be read back";

    io.corruptReadBack = true;
    const auto before = cards();
    try {
        transfer(source("other.jpg", randomBytes(1 << 20, 9)));
        ADD_FAILURE() << "saved";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.failure(), TransferFailure::CardMismatch);
    }
    EXPECT_EQ(cards(), before);
}

// Every byte is read back past the system's cache, or through a cache shown to hold none of the
// photo; where that cannot be shown, the photo is saved with a warning, never confirmed.
TEST_F(CardCopy, TheReadBackComesFromTheCardOrTheWarningSaysSo) {
    const struct {
        const char* card;
        bool directRefused;
        int directReadError;
        std::optional<int> pagesLeft;
        bool throughCache, confirmed;
    } cases[] = {
        {"reads past the cache", false, 0, std::nullopt, false, true},
        {"no reads past the cache", true, 0, std::nullopt, true, true},
        {"some reads past the cache refused", false, EINVAL, std::nullopt, true, true},
        {"pages that stay cached", true, 0, 3, true, false},
        {"a cache that cannot be asked", true, 0, -1, true, false},
    };
    const bool machineHasDirectReads = takesDirectReads(camera);
    const std::string content = randomBytes((3 << 20) + 5, 8);
    const std::string text = source("large.jpg", content);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        io.directReadsRefused = c.directRefused;
        io.directReadError = c.directReadError;
        io.cachedPagesLeft = c.pagesLeft;
        io.bytesReadBack = io.bytesReadBackCached = 0;
        std::filesystem::remove(camera / "KC123413.JPG");
        const CopyOutcome outcome = transfer(text);
        EXPECT_EQ(readFile(camera / "KC123413.JPG"), content);
        EXPECT_EQ(io.bytesReadBack, content.size());
        if (machineHasDirectReads) {
            EXPECT_EQ(io.bytesReadBackCached, c.throughCache ? content.size() : 0u);
        }
        EXPECT_EQ(outcome.warning.empty(), c.confirmed) << outcome.warning;
        if (!c.confirmed) {
            EXPECT_NE(outcome.warning.find("確かめられませんでした"), std::string::npos)
                << outcome.warning;
        }
    }
}

// fusefat passes no flush on to its device: the device itself is flushed once the temporary is
// written, before the photo is published, and again after, and its cache is emptied before the
// read-back. Where the device cannot be found or its cache stays, everything the system holds
// is flushed instead, and the photo is saved with a warning.
TEST_F(CardCopy, ThroughADriverThatPassesNoFlushOnTheDeviceItselfIsFlushed) {
    const struct {
        const char* device;
        bool found;
        std::optional<int> pagesLeft;
        bool confirmed;
    } cases[] = {
        {"found, its cache emptied", true, 0, true},
        {"not found", false, std::nullopt, false},
        {"found, with pages that stay cached", true, 5, false},
        {"found, with a cache that cannot be asked", true, -1, false},
    };
    const auto device = root.path() / "device.img";
    writeFile(device, randomBytes(5 << 20, 6));
    io.fileSystemNameShown = "fuse.fusefat";
    const std::string content = randomBytes((1 << 20) + 7, 9);
    const std::string text = source("a.jpg", content);
    const auto photo = camera / "KC123413.JPG";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        std::filesystem::remove(photo);
        io.driverDevice = c.found ? std::optional(device) : std::nullopt;
        io.devicePagesLeft = c.pagesLeft;
        io.deviceFlushes = io.everythingSynced = 0;
        std::vector<bool> publishedAtFlush;
        io.onDeviceFlush = [&] { publishedAtFlush.push_back(std::filesystem::exists(photo)); };
        const CopyOutcome outcome = transfer(text);
        EXPECT_EQ(readFile(photo), content);
        EXPECT_EQ(outcome.warning.empty(), c.confirmed) << outcome.warning;
        if (!c.confirmed) {
            EXPECT_NE(outcome.warning.find("確かめられませんでした"), std::string::npos)
                << outcome.warning;
        }
        if (c.found) {
            EXPECT_EQ(publishedAtFlush, (std::vector<bool>{false, true}));
            EXPECT_EQ(io.everythingSynced, 0);
        } else {
            EXPECT_EQ(io.deviceFlushes, 0);
            EXPECT_EQ(io.everythingSynced, 2);
        }
    }
}

// The driver is found by the mount point it was given; a folder of no FUSE driver has none.
TEST_F(CardCopy, AFolderOfNoFuseDriverHasNoDriverDevice) {
    PosixIo system;
    const int folder = ::open(camera.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(system.openDriverDevice(folder), -1);
    ::close(folder);
}
#endif

// Once the photo has its name, a failed flush is a doubt to mention, not a failure to report:
// a second try would make a duplicate.
TEST_F(CardCopy, APhotoInPlaceWhoseFlushFailsIsSavedWithAWarning) {
    io.publishedFlushFault = Fault::Io;
    const std::string text = source("a.jpg", "photo");
    const CopyOutcome outcome = transfer(text);
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
    EXPECT_EQ(record.Label3.text(), "KC123413.JPGという名前で保存しました。");
    EXPECT_NE(outcome.warning.find("F:\\DCIM\\100KKC24\\KC123413.JPG"), std::string::npos)
        << outcome.warning;
    EXPECT_NE(outcome.warning.find("確認"), std::string::npos) << outcome.warning;
    EXPECT_EQ(folderContents(camera).size(), 1u);
}

#ifndef _WIN32
// vfat writes a file's entry before the FAT that chains its clusters, so the folder (which
// writes the FAT) is flushed before the temporary. Its rename writes the new entry without the
// photo's cluster and size: until the renamed file itself is flushed, a card pulled after
// "saved" holds an empty photo. Every way of publishing flushes it, and the folder after it
// even when the photo's flush failed.
TEST_F(CardCopy, TheFolderIsFlushedBeforeTheTemporaryAndAfterThePhoto) {
    const struct {
        const char* publication;
        int renameError, linkError;
        Fault flushAfterPublication;
    } cases[] = {
        {"exclusive rename", 0, 0, Fault::None},
        {"hard link", EINVAL, 0, Fault::None},
        {"rename under the folder lock", EINVAL, EPERM, Fault::None},
        {"flush refused", 0, 0, Fault::Io},
    };
    int photo = 0;
    for (const auto& c : cases) {
        io.flushes.clear();
        io.renameNoReplaceError = c.renameError;
        io.linkError = c.linkError;
        io.publishedFlushFault = c.flushAfterPublication;
        const std::string name = "KC44444" + std::to_string(++photo) + ".JPG";
        const CopyOutcome outcome = transfer(source("p.jpg", c.publication), "F", {name});
        EXPECT_EQ(readFile(camera / name), c.publication);
        EXPECT_EQ(outcome.warning.empty(), c.flushAfterPublication == Fault::None)
            << c.publication << ": " << outcome.warning;
        EXPECT_EQ(io.flushes, (std::vector<std::string>{"folder", "file", "photo", "folder"}))
            << c.publication;
    }
}
#endif

#ifndef _WIN32
// In a nearly full FAT folder every listing and every look-up of a name that is not there scans
// the whole folder: it is listed once, and its free name looked up only under the folder lock,
// where the card has no rename that cannot replace.
TEST_F(CardCopy, ANearlyFullFolderIsListedOnceAndItsFreeNameLookedUpOnlyToPublish) {
    const std::string lastFree = "KC241324.JPG";
    for (const std::string& name : AllPhotoNames())
        if (name != lastFree)
            writeFile(camera / name, "");
    const struct {
        const char* publication;
        int renameError, linkError, lookups;
    } cases[] = {
        {"exclusive rename", 0, 0, 0},
        {"rename under the folder lock", EINVAL, EPERM, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.publication);
        std::filesystem::remove(camera / lastFree);
        io.renameNoReplaceError = c.renameError;
        io.linkError = c.linkError;
        io.listings = 0;
        io.lookups.clear();
        transfer(source("p.jpg", c.publication));
        EXPECT_EQ(readFile(camera / lastFree), c.publication);
        EXPECT_EQ(io.listings, 1);
        EXPECT_EQ(io.lookups[lastFree], c.lookups);
    }
}
#endif

#ifdef _WIN32
// The folders are held from the walk on: a camera folder swapped for another (or for a junction)
// once it was checked would otherwise get the photo. Afterwards they are free again.
TEST_F(CardCopy, TheFoldersCannotBeSwappedWhileTheCopyRuns) {
    const auto moved = cardF / "DCIM" / "MOVED";
    std::error_code cameraMoved, dcimMoved;
    bool swapped = false;
    io.afterOpenIn = [&](const std::string& name) {
        if (name != "100KKC24" || std::exchange(swapped, true))
            return;
        std::filesystem::rename(camera, moved, cameraMoved);
        std::filesystem::rename(cardF / "DCIM", cardF / "DCIM2", dcimMoved);
        std::filesystem::create_directories(camera);
    };
    transfer(source("a.jpg", "photo"));
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(cameraMoved) << "the camera folder was moved during the copy";
    EXPECT_TRUE(dcimMoved) << "DCIM was moved during the copy";
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
    EXPECT_FALSE(std::filesystem::exists(moved));
    std::error_code after;
    std::filesystem::rename(camera, moved, after);
    EXPECT_FALSE(after) << "still held after the copy: " << after.message();
}

// A virus scanner or a thumbnailer holds a new file for a moment.
TEST_F(CardCopy, PublishingWaitsBrieflyForAFileHeldByAnotherProgram) {
    io.publishFaults = {Fault::InUse, Fault::AccessDenied, Fault::InUse};
    transfer(source("a.jpg", "photo"));
    EXPECT_EQ(readFile(camera / "KC123413.JPG"), "photo");
    EXPECT_EQ(folderContents(camera).size(), 1u);
    EXPECT_EQ(io.pauses.size(), 3u) << "one pause before each new try";
}
#endif

// With one name of 4096 free, every transfer finds it.
TEST_F(CardCopy, TheLastFreeNameIsAlwaysFound) {
    const std::string lastFree = "KC241324.JPG";
    for (const std::string& name : AllPhotoNames())
        if (name != lastFree)
            writeFile(camera / name, "");
    SystemClock clock;
    ClockRandomSource random(clock);
    record.Text1.setText(source("a.jpg", "a"));
    record.Text2.setText("F");
    for (int round = 0; round < 20; ++round) {
        auto fields = record.fields();
        TransferPhoto(fields, random, copy);
        ASSERT_EQ(record.Text4.text(), lastFree);
        EXPECT_EQ(readFile(camera / lastFree), "a");
        std::filesystem::remove(camera / lastFree);
    }
}

} // namespace
