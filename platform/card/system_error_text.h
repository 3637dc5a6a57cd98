#pragma once

#include <string>

// The system's reason for a failure, in Japanese, with its number kept for whoever looks it up
// and what the user can do about it.
std::string errnoText(int error);
std::string windowsErrorText(unsigned long error);
