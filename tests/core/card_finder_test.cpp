#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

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
    const Volume gone{root.path() / "not-mounted", "GONE"};
    writeFile(root.path() / "FILE", "");
    std::filesystem::create_directories(root.path() / "FILE-DCIM");
    writeFile(root.path() / "FILE-DCIM" / "DCIM", "a file, not a folder");
    const Volume fileNamedDcim{root.path() / "FILE-DCIM", "FILE-DCIM"};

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
    EXPECT_TRUE(std::filesystem::equivalent(*table.resolve(DrivePath{'F', {}}), card));
    const std::vector<std::filesystem::path> expected = {table.folder() / "f"};
    std::vector<std::filesystem::path> links;
    for (const auto& entry : std::filesystem::directory_iterator(table.folder()))
        links.push_back(entry.path());
    EXPECT_EQ(links, expected) << "no temporary link left behind";
}

TEST(DriveTableMap, TellsTheShellLineThatMapsALetterByHand) {
    const DriveTable table("/home/me/.config/pelmarok/drives");
    EXPECT_EQ(table.mapCommand('F', std::filesystem::path("/media/me/MY CARD")),
              "mkdir -p '/home/me/.config/pelmarok/drives' && "
              "ln -sfn '/media/me/MY CARD' '/home/me/.config/pelmarok/drives/f'");
    EXPECT_EQ(table.mapCommand('g', std::nullopt),
              "mkdir -p '/home/me/.config/pelmarok/drives' && "
              "ln -sfn <miniSDのマウント先> '/home/me/.config/pelmarok/drives/g'");
    EXPECT_EQ(table.mapCommand('F', std::filesystem::path("/media/it's")).find("'/media/it'\\''s'"),
              std::string("mkdir -p '/home/me/.config/pelmarok/drives' && ln -sfn ").size());
}

} // namespace
