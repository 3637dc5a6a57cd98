/*
 * Checks the way from typed text to a place on a card. parseDrivePath splits the text into a
 * letter and components, meantDriveLetter finds the letter behind an odd spelling, and DriveTable
 * turns letter and components into a real path through a symbolic link named after the letter. The
 * link tests make these links by hand, without DriveTable::map. The DriveTable tests are built
 * only where _WIN32 is not defined.
 */
#include "platform/card/drive_path.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

TEST(ParseDrivePath, AcceptsOnlyALetterColonBackslashAndCardComponents) {
    // Names outside ASCII pass. A doubled or closing backslash is refused because it leaves an
    // empty component, dots because they could lead out of the folder, and a forward slash because
    // it would hide a further path inside one component.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"F:\\DCIM\\100KKC24\\KC123413.JPG", true},
        {"f:\\DCIM\\100KKC24\\KC123413.JPG", true},
        {"F:\\写真\\花.jpg", true},
        {"F::\\DCIM\\100KKC24\\KC123413.JPG", false},
        {":\\DCIM\\100KKC24\\KC123413.JPG", false},
        {"FF:\\DCIM\\KC123413.JPG", false},
        {"1:\\DCIM\\KC123413.JPG", false},
        {"F:DCIM\\KC123413.JPG", false},
        {"F:\\DCIM\\\\KC123413.JPG", false},
        {"F:\\DCIM\\", false},
        {"F:\\..\\..\\etc\\passwd", false},
        {"F:\\DCIM\\.\\KC123413.JPG", false},
        {"F:\\DCIM/../../x\\KC1.JPG", false},
        {"F:\\DCIM\\KC*.JPG", false},
        {"F:\\DCIM\\a?b", false},
        {"F:\\DCIM\\a<b>", false},
        {"F:\\DCIM\\a|b", false},
        {"F:\\DCIM\\a\"b", false},
        {"F:\\DCIM\\a\tb", false},
        {"\\DCIM\\KC123413.JPG", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDrivePath(c.text).has_value(), c.valid) << c.text;
}

// What a drive typed oddly was meant for, so that the message can say how to type it.
TEST(ParseDrivePath, TellsTheLetterAnOddlyTypedDriveMeant) {
    // A doubled colon, or a full-width letter or colon, still tells the letter, in the case it was
    // typed. A correct path yields nothing, and neither does a letter without a colon. "\xEF\xBC"
    // is a full-width character cut off before its third byte, so reading on would pass the end of
    // the text.
    const struct {
        const char* text;
        std::optional<char> meant;
    } cases[] = {
        {"F::\\DCIM\\KC123413.JPG", 'F'},
        {"Ｆ:\\DCIM\\KC123413.JPG", 'F'},
        {"ｆ：\\DCIM", 'f'},
        {"Ｚ::\\DCIM", 'Z'},
        {"F:\\DCIM\\KC123413.JPG", {}},
        {"FF:\\DCIM", {}},
        {"Ｆ\\DCIM", {}},
        {"\xEF\xBC", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meantDriveLetter(c.text), c.meant) << c.text;

    const auto parsed = parseDrivePath("f:\\DCIM\\100KKC24\\KC123413.JPG");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->letter, 'f');
    EXPECT_EQ(parsed->components, (std::vector<std::string>{"DCIM", "100KKC24", "KC123413.JPG"}));
}

#ifndef _WIN32
TEST(DriveTable, ResolvesLettersOfEitherCaseThroughTheirLinks) {
    TempFolder root;
    const auto card = root.path() / "card";
    const auto table = root.path() / "drives";
    std::filesystem::create_directories(card);
    std::filesystem::create_directories(table);
    std::filesystem::create_directory_symlink(card, table / "f");
    std::filesystem::create_directory_symlink(root.path() / "absent", table / "g");
    const DriveTable drives(table);

    // Neither DCIM nor the photo exists under card: resolve needs the card's own folder to be
    // there, not the path below it.
    for (const char letter : {'f', 'F'}) {
        const auto resolved = drives.resolve({letter, {"DCIM", "KC111111.JPG"}});
        ASSERT_TRUE(resolved) << letter;
        EXPECT_EQ(*resolved, card / "DCIM" / "KC111111.JPG");
    }
    EXPECT_FALSE(drives.resolve({'g', {"DCIM"}})) << "link to a card that is not there";
    EXPECT_FALSE(drives.resolve({'h', {"DCIM"}})) << "unmapped letter";
}

// A link made by hand names the card the folder question would take for the same folder: the
// card's root, its DCIM or its camera folder, also through a relative link or another link.
// Only links outside the card are followed: a DCIM that is a link is the walk's to refuse.
TEST(DriveTable, ReadsAHandMadeLinkAsTheFolderQuestionReadsAFolder) {
    TempFolder root;
    const auto card = root.path() / "card";
    const auto table = root.path() / "config" / "drives";
    std::filesystem::create_directories(card / "DCIM" / "100KKC24");
    std::filesystem::create_directories(table);
    std::filesystem::create_directories(root.path() / "pictures");
    std::filesystem::create_directories(root.path() / "elsewhere" / "100KKC24");
    std::filesystem::create_directories(root.path() / "linked");
    // This DCIM is itself a link. Case j expects linked as the card, not elsewhere, which shows
    // that the link was not followed.
    std::filesystem::create_directory_symlink(root.path() / "elsewhere",
                                              root.path() / "linked" / "DCIM");
    std::filesystem::create_directory_symlink(card / "DCIM", root.path() / "to-dcim");
    std::filesystem::create_directory_symlink("card/DCIM/100KKC24", root.path() / "to-camera");
    // pointed is the text stored in the link. A relative one is read from the link's own folder,
    // so "../../card/DCIM" in config/drives leads to card. In case d the lower-case folders need
    // not exist, because the two folder names are taken off by name. Where there is false, target
    // still names the card but resolve gives nothing.
    const struct {
        char letter;
        std::string pointed;
        std::filesystem::path card; // what the letter names
        bool there;
    } cases[] = {
        {'a', card.string(), card, true},
        {'b', (card / "DCIM").string(), card, true},
        {'c', (card / "DCIM" / "100KKC24").string(), card, true},
        {'d', (card / "dcim" / "100kkc24").string() + "/", card, true},
        {'e', "../../card/DCIM", card, true},
        {'f', "../../card/./DCIM/../DCIM/100KKC24", card, true},
        {'g', (root.path() / "to-dcim").string(), card, true},
        {'h', "../../to-camera", card, true},
        {'i', (root.path() / "pictures").string(), root.path() / "pictures", true},
        {'j', (root.path() / "linked" / "DCIM").string(), root.path() / "linked", true},
        {'k', (root.path() / "unplugged" / "DCIM").string(), root.path() / "unplugged", false},
        {'l', (root.path() / "unplugged").string(), root.path() / "unplugged", false},
    };
    for (const auto& c : cases)
        std::filesystem::create_directory_symlink(c.pointed, table / std::string(1, c.letter));
    const DriveTable drives(table);
    for (const auto& c : cases) {
        EXPECT_EQ(drives.target(c.letter), c.card) << c.letter << " -> " << c.pointed;
        const auto resolved = drives.resolve({c.letter, {"DCIM", "100KKC24"}});
        EXPECT_EQ(resolved, c.there ? std::optional(c.card / "DCIM" / "100KKC24") : std::nullopt)
            << c.letter << " -> " << c.pointed;
    }

    // A card mounted once the link was made is found by the next look.
    std::filesystem::create_directories(root.path() / "unplugged" / "DCIM" / "100KKC24");
    // An earlier miss is not remembered: the same table object finds the card as soon as its
    // folder exists.
    EXPECT_EQ(drives.resolve({'k', {"DCIM"}}), root.path() / "unplugged" / "DCIM");
    EXPECT_EQ(drives.resolve({'l', {"DCIM"}}), root.path() / "unplugged" / "DCIM");
}

// Puts an environment variable back when the scope ends, also when a failed assertion leaves the
// test early, so later tests in the process find the old value. The name is kept as a pointer and
// must outlive the object, as a string literal does.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name_(name) {
        // The value is copied at once, as the text getenv points to may change with the next
        // setenv. An unset variable leaves value_ without a value, which the destructor tells
        // apart from one set to an empty text.
        const char* value = std::getenv(name);
        if (value != nullptr)
            value_ = value;
    }
    ~SavedVariable() {
        if (value_)
            ::setenv(name_, value_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(DriveTable, LivesInTheUsersConfigurationFolder) {
    const SavedVariable config("XDG_CONFIG_HOME"), home("HOME");
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    EXPECT_EQ(DriveTable::defaultFolder(), "/tmp/config/pelmarok/drives");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DriveTable::defaultFolder(), "/home/someone/.config/pelmarok/drives");
    // Never a folder relative to wherever the program was started.
    const passwd* account = ::getpwuid(::getuid());
    // With HOME empty, relative or unset, the home folder is taken from the user's account entry,
    // or is the root where there is none. The text goes into a path right here because a later
    // getpwuid call may overwrite the record.
    const std::filesystem::path expected =
        std::filesystem::path(account != nullptr ? account->pw_dir : "/") /
        ".config/pelmarok/drives";
    for (const char* relative : {"", "home/someone"}) {
        ::setenv("HOME", relative, 1);
        EXPECT_EQ(DriveTable::defaultFolder(), expected);
    }
    ::unsetenv("HOME");
    EXPECT_EQ(DriveTable::defaultFolder(), expected);
    EXPECT_TRUE(expected.is_absolute());
}
#endif

} // namespace
