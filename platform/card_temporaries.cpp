/*
 * Builds and recognises the temporaries' names; the format and the checks must change together.
 */
#include "card_temporaries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

std::string temporaryName(unsigned value) {
    char name[16];
    // The mask keeps four digits: 0x12345 becomes PLMK2345.TMP.
    std::snprintf(name, sizeof name, "PLMK%04X.TMP", value & 0xFFFFu);
    return name;
}

std::string freshTemporaryName(unsigned processId) {
    static std::atomic<unsigned> counter{0};
    const auto clock =
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter separates calls within one clock tick; its odd multiplier repeats in the low 16
    // bits only after 65536 calls.
    return temporaryName(clock ^ (processId << 8) ^ (counter++ * 0x9E37u));
}

bool isTemporaryName(const std::string& name) {
    if (name.size() != 12 || name.compare(0, 4, "PLMK") != 0 || name.compare(8, 4, ".TMP") != 0)
        return false;
    return std::all_of(name.begin() + 4, name.begin() + 8,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}
