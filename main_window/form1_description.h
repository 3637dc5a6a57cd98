#pragma once

#include "platform/interfaces/window_description.h"

// The main window: source field, Open and Execute, drive field and the status line. Text3 to
// Text5 are the transfer's working fields (destination, photo name, last digit); they lie
// below the window's edge.
const WindowDescription& Form1Description();

inline constexpr std::string_view Form1Caption = "DORVANTIK　Pelmarok";
