/*
 * Turns one photo's six digits into its finished, written and ready names and back, and uses those
 * names to tidy a camera folder after killed transfers. The repair walks the given names, skips
 * those that are no temporary, takes a hold on each of the others, and lets the card finish or
 * remove it only once it has been read whole.
 */
#include "platform/card/card_temporaries.h"

#include <algorithm>

namespace {

constexpr std::size_t digitCount = 6;

// The six digits of PREFIX + digits + SUFFIX, or nothing.
std::optional<std::string> digitsOf(const std::string& name, const char* prefix,
                                    const char* suffix) {
    // Exactly 2 + 6 + 4 = 12 characters. The length is tested first, so the compare at position 8
    // stays in range. Case counts: "kc123413.jpg" is refused.
    if (name.size() != 2 + digitCount + 4 || name.compare(0, 2, prefix) != 0 ||
        name.compare(2 + digitCount, 4, suffix) != 0)
        return std::nullopt;
    std::string digits = name.substr(2, digitCount);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits;
}

} // namespace

bool isPhotoName(const std::string& name) {
    return digitsOf(name, "KC", ".JPG").has_value();
}

std::string temporaryNameFor(const std::string& photoName) {
    // The name is not checked here, so callers pass one that isPhotoName accepts: "KC123413.JPG"
    // gives "PL123413.TMP".
    return "PL" + photoName.substr(2, digitCount) + ".TMP";
}

std::optional<std::string> photoOfTemporary(const std::string& name) {
    const auto digits = digitsOf(name, "PL", ".TMP");
    return digits ? std::optional("KC" + *digits + ".JPG") : std::nullopt;
}

std::optional<std::string> photoOfReady(const std::string& name) {
    const auto digits = digitsOf(name, "PR", ".TMP");
    return digits ? std::optional("KC" + *digits + ".JPG") : std::nullopt;
}

std::optional<std::string> repairAbandonedTemporaries(CardAccess& card,
                                                      const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const auto written = photoOfTemporary(name);
        const auto ready = photoOfReady(name);
        if (!written && !ready)
            continue;
        // Kept in scope to the end of this pass, across the read and the rename or removal.
        const auto hold = card.holdAbandoned(name);
        if (!hold)
            continue;
        // A driver may follow a broken chain into free clusters, or into FAT[0], when it
        // removes the file.
        if (!card.readsWhole(name))
            return name;
        if (ready && card.isEmptyFile(*ready))
            card.finishAbandoned(name, *ready);
        else
            card.removeAbandoned(name);
    }
    return std::nullopt;
}
