#pragma once

// The main window's client area as assistive technology sees it: every control but the three
// working fields that lie below the window, which no user ever sees.
void hideWorkingFieldsFromAssistiveTechnology();
