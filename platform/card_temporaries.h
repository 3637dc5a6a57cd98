#pragma once

#include <string>

// Temporaries are 8.3 names that no camera uses: "PLMK", four upper-case hex digits, ".TMP".
std::string temporaryName(unsigned value);
// A name unlikely to be chosen at the same moment by another transfer or another process.
std::string freshTemporaryName(unsigned processId);
bool isTemporaryName(const std::string& name);
