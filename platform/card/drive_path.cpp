#include "platform/card/drive_path.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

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

} // namespace

bool startsWithDriveLetter(std::string_view text) {
    return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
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
    std::filesystem::path base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".config";
    }
    return base / "pelmarok" / "drives";
}

std::optional<std::filesystem::path> DriveTable::resolve(const DrivePath& path) const {
    for (const char name : {toLower(path.letter), toUpper(path.letter)}) {
        auto native = folder_ / std::string(1, name);
        std::error_code error;
        if (!std::filesystem::is_directory(native, error))
            continue;
        for (const auto& component : path.components)
            native /= component;
        return native;
    }
    return std::nullopt;
}

bool DriveTable::isMapped(char letter) const {
    return resolve(DrivePath{letter, {}}).has_value();
}

std::optional<std::filesystem::path> DriveTable::target(char letter) const {
    for (const char name : {toLower(letter), toUpper(letter)}) {
        std::error_code error;
        const auto pointed = std::filesystem::read_symlink(folder_ / std::string(1, name), error);
        if (!error)
            return pointed;
    }
    return std::nullopt;
}

void DriveTable::map(char letter, const std::filesystem::path& mountPoint) const {
    std::filesystem::create_directories(folder_);
    const auto link = folder_ / std::string(1, toLower(letter));
    std::string makingName = ".";
    makingName.push_back(toLower(letter));
    makingName.append(".new");
    const auto making = folder_ / makingName;
    std::filesystem::remove(making);
    std::filesystem::create_directory_symlink(mountPoint, making);
    std::filesystem::rename(making, link);
    // An upper-case link of the same letter would otherwise still answer for it.
    const auto upper = folder_ / std::string(1, toUpper(letter));
    std::error_code ignored;
    if (upper != link && std::filesystem::is_symlink(std::filesystem::symlink_status(upper)))
        std::filesystem::remove(upper, ignored);
}

namespace {

std::string shellQuoted(const std::string& text) {
    std::string quoted(1, '\'');
    for (const char c : text) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

} // namespace

std::string DriveTable::mapCommand(char letter,
                                   const std::optional<std::filesystem::path>& mountPoint) const {
    std::ostringstream command;
    command << "mkdir -p " << shellQuoted(folder_.string()) << " && ln -sfn "
            << (mountPoint ? shellQuoted(mountPoint->string()) : "<miniSDのマウント先>") << ' '
            << shellQuoted((folder_ / std::string(1, toLower(letter))).string());
    return command.str();
}
