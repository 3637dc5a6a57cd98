#include "card_temporaries.h"

#include <algorithm>
#include <cstdio>

std::string temporaryName(unsigned value) {
    char name[16];
    std::snprintf(name, sizeof name, "PLMK%04X.TMP", value & 0xFFFFu);
    return name;
}

bool isTemporaryName(const std::string& name) {
    if (name.size() != 12 || name.compare(0, 4, "PLMK") != 0 || name.compare(8, 4, ".TMP") != 0)
        return false;
    return std::all_of(name.begin() + 4, name.begin() + 8,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}
