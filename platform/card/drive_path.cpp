#include "platform/card/drive_path.h"

#include "platform/card/card_finder.h"

#include <cstdlib>
#include <map>
#include <mutex>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif
#include <system_error>
#include <utility>

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char toLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char toUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Letters mapped for this run only, by table folder and lower-case letter. Every table of the
// same folder sees them, as every table sees the same links.
class RunMappings {
public:
    static RunMappings& shared() {
        static RunMappings mappings;
        return mappings;
    }
    void set(const std::filesystem::path& folder, char letter, std::filesystem::path target) {
        const std::lock_guard lock(mutex_);
        targets_[{folder.string(), letter}] = std::move(target);
    }
    void erase(const std::filesystem::path& folder, char letter) {
        const std::lock_guard lock(mutex_);
        targets_.erase({folder.string(), letter});
    }
    std::optional<std::filesystem::path> get(const std::filesystem::path& folder,
                                             char letter) const {
        const std::lock_guard lock(mutex_);
        const auto found = targets_.find({folder.string(), letter});
        return found == targets_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, char>, std::filesystem::path> targets_;
};

// A letter as typed, ASCII or full width (as a Japanese input method gives it), and how many
// bytes it takes.
std::optional<std::pair<char, std::size_t>> letterAt(std::string_view text) {
    if (!text.empty() && isAsciiLetter(text[0]))
        return std::pair{text[0], std::size_t{1}};
    if (text.size() < 3 || text[0] != '\xEF')
        return std::nullopt;
    const auto last = static_cast<unsigned char>(text[2]);
    if (text[1] == '\xBC' && last >= 0xA1 && last <= 0xBA)
        return std::pair{static_cast<char>('A' + (last - 0xA1)), std::size_t{3}};
    if (text[1] == '\xBD' && last >= 0x81 && last <= 0x9A)
        return std::pair{static_cast<char>('a' + (last - 0x81)), std::size_t{3}};
    return std::nullopt;
}

// The length of a colon, ASCII or full width, at the start of text, or 0.
std::size_t colonAt(std::string_view text) {
    if (text.starts_with(':'))
        return 1;
    return text.starts_with("\xEF\xBC\x9A") ? 3 : 0;
}

// The letter and the length of "F:" at the start of text. The colon the user may type in the
// drive field comes before the one the path adds, so a second one is taken too.
std::optional<std::pair<char, std::size_t>> drivePrefix(std::string_view text) {
    const auto letter = letterAt(text);
    if (!letter)
        return std::nullopt;
    std::size_t length = letter->second;
    const std::size_t colon = colonAt(text.substr(length));
    if (colon == 0)
        return std::nullopt;
    length += colon;
    length += colonAt(text.substr(length));
    return std::pair{letter->first, length};
}

} // namespace

bool startsWithDriveLetter(std::string_view text) {
    return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
}

std::optional<char> meantDriveLetter(std::string_view destination) {
    const auto prefix = drivePrefix(destination);
    // Two bytes are a plain "F:".
    if (!prefix || prefix->second == 2)
        return std::nullopt;
    return prefix->first;
}

bool isValidCardComponent(std::string_view component) {
    if (component.empty() || component == "." || component == "..")
        return false;
    for (const char c : component) {
        const auto byte = static_cast<unsigned char>(c);
        // "/" is a separator here even though the card's paths use "\".
        if (byte < 0x20 || std::string_view(":*?\"<>|/").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<DrivePath> parseDrivePath(std::string_view text) {
    if (!startsWithDriveLetter(text) || text.size() < 3 || text[2] != '\\')
        return std::nullopt;
    DrivePath path;
    path.letter = text[0];
    std::string_view rest = text.substr(3);
    while (true) {
        const auto separator = rest.find('\\');
        const std::string_view component = rest.substr(0, separator);
        if (!isValidCardComponent(component))
            return std::nullopt;
        path.components.emplace_back(component);
        if (separator == std::string_view::npos)
            break;
        rest = rest.substr(separator + 1);
    }
    return path;
}

DriveTable::DriveTable(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path DriveTable::defaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "pelmarok" / "drives";
    return homeFolder() / ".config" / "pelmarok" / "drives";
}

// Without HOME, the account's own home, as the toolkit's standard paths take it: a relative
// path would put the drive table into whatever folder the program was started from.
std::filesystem::path DriveTable::homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
#ifndef _WIN32
    if (const passwd* account = ::getpwuid(::getuid());
        account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/')
        return account->pw_dir;
#endif
    return "/";
}

// The program's own links name a card's root; one made by hand may name its DCIM or camera
// folder, or lead there through other links, and is read as the folder question reads a folder.
std::vector<std::filesystem::path> DriveTable::cardsNamed(char letter) const {
    if (auto mapped = RunMappings::shared().get(folder_, toLower(letter)))
        return {*mapped};
    std::vector<std::filesystem::path> cards;
    for (const char name : {toLower(letter), toUpper(letter)}) {
        const auto entry = folder_ / std::string(1, name);
        std::error_code error;
        const auto type = std::filesystem::symlink_status(entry, error).type();
        if (type != std::filesystem::file_type::not_found &&
            type != std::filesystem::file_type::none)
            cards.push_back(cardOfChosenFolder(entry));
    }
    return cards;
}

std::optional<std::filesystem::path> DriveTable::resolve(const DrivePath& path) const {
    for (auto card : cardsNamed(path.letter)) {
        std::error_code error;
        if (!std::filesystem::is_directory(card, error))
            continue;
        for (const auto& component : path.components)
            card /= component;
        return card;
    }
    return std::nullopt;
}

bool DriveTable::isMapped(char letter) const {
    return resolve(DrivePath{letter, {}}).has_value();
}

std::optional<std::filesystem::path> DriveTable::target(char letter) const {
    const auto cards = cardsNamed(letter);
    for (const auto& card : cards) {
        std::error_code error;
        if (std::filesystem::is_directory(card, error))
            return card;
    }
    return cards.empty() ? std::nullopt : std::optional(cards.front());
}

void DriveTable::map(char letter, const std::filesystem::path& mountPoint) const {
    const auto link = folder_ / std::string(1, toLower(letter));
    // Already so: nothing to write, which a read-only folder would refuse.
    std::error_code unread;
    if (std::filesystem::read_symlink(link, unread) == mountPoint && !unread) {
        RunMappings::shared().erase(folder_, toLower(letter));
        return;
    }
    std::filesystem::create_directories(folder_);
    std::string makingName = ".";
    makingName.push_back(toLower(letter));
    makingName.append(".new");
    const auto making = folder_ / makingName;
    std::filesystem::remove(making);
    std::filesystem::create_directory_symlink(mountPoint, making);
    std::filesystem::rename(making, link);
    RunMappings::shared().erase(folder_, toLower(letter));
    // An upper-case link of the same letter would otherwise still answer for it.
    const auto upper = folder_ / std::string(1, toUpper(letter));
    std::error_code ignored;
    if (upper != link && std::filesystem::is_symlink(std::filesystem::symlink_status(upper)))
        std::filesystem::remove(upper, ignored);
}

void DriveTable::mapForThisRun(char letter, const std::filesystem::path& mountPoint) const {
    RunMappings::shared().set(folder_, toLower(letter), mountPoint);
}
