#pragma once

#include "platform/card/card_access.h"

#include <windows.h>

// What a GetLastError code means to the card copy, by where it was met.
CardFailed win32SourceFailure(DWORD error);
CardFailed win32CardFailure(DWORD error);
// The codes of a card that was pulled out or stopped answering.
bool isCardGone(DWORD error);
// The codes of a drive whose reader holds no card: met before the copy, the card is not in.
bool isEmptyReader(DWORD error);
