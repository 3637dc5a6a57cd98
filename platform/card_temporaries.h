#pragma once

#include <string>

// Temporaries are 8.3 names that no camera uses: "PLMK", four upper-case hex digits, ".TMP".
std::string temporaryName(unsigned value);
bool isTemporaryName(const std::string& name);
