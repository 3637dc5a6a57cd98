#pragma once

#include <string>

// The system's reason for a failure, in Japanese, with its number kept for whoever looks it up.
std::string errnoText(int error);
std::string windowsErrorText(unsigned long error);
