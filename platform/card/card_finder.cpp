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

std::vector<Volume> phoneCards(const std::vector<Volume>& mounted) {
    std::vector<Volume> cards;
    for (const Volume& volume : mounted) {
        const auto dcim = childFolder(volume.mountPoint, "DCIM");
        if (dcim && childFolder(*dcim, "100KKC24"))
            cards.push_back(volume);
    }
    return cards;
}
