#pragma once

#include "platform/card/card_access.h"

#include <optional>
#include <string>

// A photo "KC" + six digits + ".JPG" is written as "PL" + the same digits + ".TMP", a name no
// camera lists, and so one transfer at a time owns a photo name. Earlier versions, where a card
// had neither an exclusive rename nor hard links, renamed the complete, flushed temporary to
// "PR" + the digits + ".TMP" before claiming the photo name with an empty file; a card may
// still hold what such a transfer left when it was killed.
bool isPhotoName(const std::string& name);
std::string temporaryNameFor(const std::string& photoName);

// The photo name a temporary stands for, written or ready, if the name is one of ours.
std::optional<std::string> photoOfTemporary(const std::string& name);
std::optional<std::string> photoOfReady(const std::string& name);

// Temporaries of transfers that were killed, in the camera folder the card has open: those
// still being written are held by their writers and stay. A ready temporary beside the empty
// claim of its photo had claimed its name and is finished; any other is removed. One that the
// driver cannot read to its end is left as it is, and the repair stops there: its name is
// returned. names: the camera folder's.
std::optional<std::string> repairAbandonedTemporaries(CardAccess& card,
                                                      const std::vector<std::string>& names);
