#pragma once

// Gives the windows the desktop's own style, less what they never show but would pay for.
void installApplicationStyle();
