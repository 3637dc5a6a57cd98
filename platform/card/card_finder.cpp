#include "platform/card/card_finder.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

std::optional<std::filesystem::path> childFolder(const std::filesystem::path& folder,
                                                 const std::string& name) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A link is no folder of the card's own: it may lead anywhere.
        std::error_code kind;
        if (sameIgnoringCase(entry->path().filename().string(), name) &&
            entry->symlink_status(kind).type() == std::filesystem::file_type::directory)
            return entry->path();
    }
    return std::nullopt;
}

} // namespace

bool isPhoneCard(const std::filesystem::path& root) {
    const auto dcim = childFolder(root, "DCIM");
    return dcim && childFolder(*dcim, "100KKC24");
}

std::vector<Volume> phoneCards(const std::vector<Volume>& mounted) {
    std::vector<Volume> cards;
    for (const Volume& volume : mounted)
        if (isPhoneCard(volume.mountPoint))
            cards.push_back(volume);
    return cards;
}

namespace {

// Where the desktop mounts media for one user, and whose it is.
std::optional<std::string> mediaOwner(const std::filesystem::path& mountPoint) {
    auto part = mountPoint.begin();
    const auto end = mountPoint.end();
    if (part == end || *part != "/" || ++part == end)
        return std::nullopt;
    if (*part == "run" && (++part == end || *part != "media"))
        return std::nullopt;
    if (*part != "media" || ++part == end)
        return std::nullopt;
    return part->string();
}

bool isSystemMount(const std::filesystem::path& mountPoint) {
    if (mountPoint == "/")
        return true;
    const std::string top = std::next(mountPoint.begin()) != mountPoint.end()
                                ? std::next(mountPoint.begin())->string()
                                : std::string{};
    for (const char* system :
         {"boot", "dev", "efi", "etc", "proc", "run", "snap", "sys", "usr", "var"})
        if (top == system)
            return !mediaOwner(mountPoint);
    return false;
}

// The folder above DCIM\100KKC24 or DCIM, by the folder's own name.
std::optional<std::filesystem::path> cardAboveCameraFolder(const std::filesystem::path& folder) {
    if (sameIgnoringCase(folder.filename().string(), "100KKC24") &&
        sameIgnoringCase(folder.parent_path().filename().string(), "DCIM"))
        return folder.parent_path().parent_path();
    if (sameIgnoringCase(folder.filename().string(), "DCIM"))
        return folder.parent_path();
    return std::nullopt;
}

std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

// Where a link points, relative to the folder the link is in as the system reads it.
std::filesystem::path pointedAt(const std::filesystem::path& link,
                                const std::filesystem::path& pointed) {
    if (pointed.is_absolute())
        return withoutTrailingSeparator(pointed);
    std::error_code error;
    std::filesystem::path base = std::filesystem::weakly_canonical(link.parent_path(), error);
    if (error)
        base = link.parent_path();
    return withoutTrailingSeparator(base / pointed);
}

// As many links as the system follows in one path.
constexpr int linksFollowed = 40;

} // namespace

// Links are followed one at a time and only up to a DCIM or camera folder, which the walk
// below the card then opens without following: a link among the card's own folders is never
// taken for the card.
std::filesystem::path cardOfChosenFolder(const std::filesystem::path& chosen) {
    std::filesystem::path folder = withoutTrailingSeparator(chosen);
    for (int followed = 0; followed < linksFollowed; ++followed) {
        if (const auto card = cardAboveCameraFolder(folder))
            return *card;
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(folder, error)))
            return folder;
        const std::filesystem::path pointed = std::filesystem::read_symlink(folder, error);
        if (error)
            return folder;
        folder = pointedAt(folder, pointed);
    }
    return folder;
}

std::vector<Volume> cardsToOffer(const std::vector<Volume>& cards, const std::string& user) {
    std::vector<Volume> offered, rest;
    for (const Volume& card : cards) {
        const auto owner = mediaOwner(card.mountPoint);
        if (isSystemMount(card.mountPoint) || (owner && *owner != user))
            continue;
        (card.removable || owner ? offered : rest).push_back(card);
    }
    offered.insert(offered.end(), rest.begin(), rest.end());
    return offered;
}

// In the units the file manager of Windows shows, with a decimal point whatever the locale.
std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    const std::uint64_t megabytes = (bytes + mebibyte / 2) / mebibyte;
    if (megabytes < 1000)
        return std::to_string(std::max<std::uint64_t>(megabytes, 1)) + " MB";
    const std::uint64_t tenths = (bytes * 10 + 512 * mebibyte) / (1024 * mebibyte);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

std::string describeCard(const Volume& card) {
    const std::string place = card.mountPoint.string();
    if (card.bytes == 0)
        return "「" + card.label + "（" + place + "）」";
    return "「" + card.label + "（" + sizeText(card.bytes) + "、" + place + "）」";
}
