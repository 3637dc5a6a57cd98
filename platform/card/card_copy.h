#pragma once

#include "platform/card/card_access.h"
#include "platform/interfaces/file_copy.h"

#include <string>
#include <vector>

// Copies onto a card the way a camera would want it, the same on every system: the bytes go to
// a temporary that the phone does not list, are read back from the card, and only a complete,
// flushed file is renamed to its photo name, never over an existing one. Throws TransferError,
// and then has left no new file.
// listed: the names of the destination's folder just listed by namesOnCard, or null.
CopyOutcome copyOntoCard(CardAccess& card, const std::string& source,
                         const std::string& destination, CopyProgress& progress,
                         const std::vector<std::string>* listed = nullptr);

// The names in the destination's folder, upper-cased; empty when it cannot be read.
std::vector<std::string> namesOnCard(CardAccess& card, const std::string& destination);
