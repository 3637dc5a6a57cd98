/*
 * Checks how card volumes are picked, ordered and named, and how a drive letter's link to a card
 * is kept. The volume tests pass hand-built Volume records to phoneCards and cardsToOffer and
 * compare the lists that come back, order included. The DriveTable tests work on real folders and
 * symbolic links inside a TempFolder. There target tells where a letter points, while isMapped
 * also needs the card to be present.
 */
#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Keeps the order of the volumes, so a comparison of labels checks the order of a result as well
// as its members.
std::vector<std::string> labels(const std::vector<Volume>& volumes) {
    std::vector<std::string> names;
    for (const Volume& volume : volumes)
        names.push_back(volume.label);
    return names;
}

TEST(PhoneCards, AreTheVolumesWithTheCameraFolderInAnyCase) {
    TempFolder root;
    const auto volume = [&](const std::string& label, const std::string& folder,
                            bool readOnly = false) {
        const auto mountPoint = root.path() / label;
        std::filesystem::create_directories(mountPoint / folder);
        return Volume{mountPoint, label, readOnly};
    };
    const Volume card = volume("MINISD", "DCIM/100KKC24");
    const Volume lowerCase = volume("LOWER", "dcim/100kkc24");
    const Volume readOnly = volume("LOCKED", "DCIM/100KKC24", true);
    const Volume otherCamera = volume("CAMERA", "DCIM/100CANON");
    const Volume disk = volume("DISK", "home");
    // This mount point is never created: a volume whose folder is missing must count as no card
    // and must not end the search with an error.
    const Volume gone{root.path() / "not-mounted", "GONE"};
    writeFile(root.path() / "FILE", "");
    std::filesystem::create_directories(root.path() / "FILE-DCIM");
    writeFile(root.path() / "FILE-DCIM" / "DCIM", "a file, not a folder");
    const Volume fileNamedDcim{root.path() / "FILE-DCIM", "FILE-DCIM"};

    // The cards are expected in mounted order: from card, disk, readOnly and lowerCase the disk
    // drops out, and MINISD, LOCKED and LOWER remain.
    const struct {
        const char* what;
        std::vector<Volume> mounted;
        std::vector<std::string> cards;
    } cases[] = {
        {"nothing mounted", {}, {}},
        {"no card among them", {disk, otherCamera, gone, fileNamedDcim}, {}},
        {"one card", {disk, card}, {"MINISD"}},
        {"camera folder in lower case", {lowerCase}, {"LOWER"}},
        {"several, a read-only one too",
         {card, disk, readOnly, lowerCase},
         {"MINISD", "LOCKED", "LOWER"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(labels(phoneCards(c.mounted)), c.cards) << c.what;
}

// What the question about the card offers: the user's own media first, never the system's or
// another user's.
TEST(CardsToOffer, PutRemovableMediaFirstAndLeaveOutOthersMounts) {
    const auto card = [](const char* mountPoint, bool removable = false) {
        return Volume{mountPoint, std::filesystem::path(mountPoint).filename().string(), false, 0,
                      removable};
    };
    // Two groups are expected, each in mounted order. RUN, the removable /mnt/reader and MINISD
    // come first, although OLD stands before them in this list; OLD and copy-of-a-card follow. The
    // root, /boot/efi, /run/user and the two mounts of the user "other" are dropped.
    const std::vector<Volume> mounted = {
        card("/srv/cards/OLD"),     card("/"),
        card("/boot/efi"),          card("/media/other/THEIRS"),
        card("/run/media/me/RUN"),  card("/run/user/1000/gvfs"),
        card("/mnt/reader", true),  card("/media/me/MINISD"),
        card("/run/media/other/X"), card("/tmp/copy-of-a-card"),
    };
    std::vector<std::string> offered;
    for (const Volume& volume : cardsToOffer(mounted, "me"))
        offered.push_back(volume.mountPoint.string());
    EXPECT_EQ(offered,
              (std::vector<std::string>{"/run/media/me/RUN", "/mnt/reader", "/media/me/MINISD",
                                        "/srv/cards/OLD", "/tmp/copy-of-a-card"}));
}

TEST(CardsToOffer, AreNamedByLabelSizeAndPlace) {
    // Sizes go in steps of 1024: 2,002,780,160 / 1024³ is about 1.87 and shows as 1.9 GB, while
    // 512 << 20 stays 512 MB. A size of 0 is left out of the text, but 1000 bytes show as 1 MB and
    // not as 0.
    const struct {
        std::uint64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "「MINISD（/media/me/MINISD）」"},
        {1000, "「MINISD（1 MB、/media/me/MINISD）」"},
        {512ULL << 20, "「MINISD（512 MB、/media/me/MINISD）」"},
        {2'002'780'160, "「MINISD（1.9 GB、/media/me/MINISD）」"},
        {32ULL << 30, "「MINISD（32.0 GB、/media/me/MINISD）」"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeCard({"/media/me/MINISD", "MINISD", false, c.bytes}), c.shown) << c.bytes;
}

TEST(CardOfChosenFolder, IsTheFolderAboveItsCameraFolder) {
    // DCIM and the camera folder are taken off in either letter case, with or without a closing
    // slash. A camera folder that has no DCIM above it stays as chosen, as the last case shows.
    const struct {
        const char* chosen;
        const char* card;
    } cases[] = {
        {"/media/me/MINISD", "/media/me/MINISD"},
        {"/media/me/MINISD/", "/media/me/MINISD"},
        {"/media/me/MINISD/DCIM", "/media/me/MINISD"},
        {"/media/me/MINISD/dcim/100kkc24", "/media/me/MINISD"},
        {"/media/me/MINISD/DCIM/100KKC24/", "/media/me/MINISD"},
        {"/media/me/MINISD/100KKC24", "/media/me/MINISD/100KKC24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardOfChosenFolder(c.chosen), std::filesystem::path(c.card)) << c.chosen;
}

TEST(DriveTableMap, MakesTheFolderAndReplacesALinkToACardNoLongerThere) {
    TempFolder root;
    const DriveTable table(root.path() / "config" / "drives");
    const auto card = root.path() / "MINISD";
    std::filesystem::create_directories(card);
    EXPECT_FALSE(table.isMapped('F'));
    EXPECT_EQ(table.target('F'), std::nullopt);

    table.map('F', root.path() / "OLDCARD");
    EXPECT_FALSE(table.isMapped('F')) << "its card is not there";
    EXPECT_EQ(table.target('f'), root.path() / "OLDCARD");

    table.map('F', card);
    EXPECT_TRUE(table.isMapped('f'));
    // Empty components ask for the card's root. equivalent compares the folders themselves, so two
    // spellings of one folder count as equal.
    EXPECT_TRUE(std::filesystem::equivalent(*table.resolve(DrivePath{'F', {}}), card));
    const std::vector<std::filesystem::path> expected = {table.folder() / "f"};
    std::vector<std::filesystem::path> links;
    for (const auto& entry : std::filesystem::directory_iterator(table.folder()))
        links.push_back(entry.path());
    EXPECT_EQ(links, expected) << "no temporary link left behind";
}

// A table that cannot be written (a read-only folder; here, a file where its folder would be,
// which refuses root too) still takes the answer for this run, and one already so is not
// written again.
TEST(DriveTableMap, AnAnswerHoldsForTheRunWhereTheTableCannotBeWritten) {
    TempFolder root;
    const auto card = root.path() / "MINISD";
    std::filesystem::create_directories(card / "DCIM");
    writeFile(root.path() / "config", "a file, not a folder");
    const DriveTable blocked(root.path() / "config" / "drives");
    EXPECT_THROW(blocked.map('Q', card), std::filesystem::filesystem_error);
    EXPECT_FALSE(blocked.isMapped('Q'));
    blocked.mapForThisRun('Q', card);
    // A second table object on the same folder sees the answer and one on another folder does not:
    // an answer for the run goes with the folder and the letter, not with the object that took it.
    const DriveTable sameFolder(root.path() / "config" / "drives");
    EXPECT_EQ(sameFolder.resolve(DrivePath{'q', {"DCIM"}}), card / "DCIM");
    EXPECT_EQ(sameFolder.target('Q'), card);
    EXPECT_FALSE(DriveTable(root.path() / "other").isMapped('Q'));

    const DriveTable table(root.path() / "drives");
    table.map('R', card);
    struct stat before {
    }, after{};
    // lstat reads the link itself. stat would follow it to the card and give the same inode
    // whether or not the link had been made again.
    ASSERT_EQ(::lstat((table.folder() / "r").c_str(), &before), 0);
    table.map('R', card);
    ASSERT_EQ(::lstat((table.folder() / "r").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "a link already so was made again";
}

} // namespace
