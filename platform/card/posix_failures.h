#pragma once

#include "platform/card/card_access.h"

// What an errno means to the card copy, by where it was met.
CardFailed posixSourceFailure(int error);
CardFailed posixFolderFailure(int error, std::size_t depth);
// EIO is left as Other: only the caller can tell whether the card went with it.
CardFailed posixCardFailure(int error);
