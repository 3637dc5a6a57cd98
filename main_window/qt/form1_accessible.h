#pragma once

class QLabel;

// The main window as assistive technology sees it: a window; its client area offers every
// control but the three working fields that lie below the window, which no user ever sees; the
// status line is a status.
void describeForm1ToAssistiveTechnology();

// Once the window is built: the status line, named.
void treatAsStatusLine(QLabel& statusLine);
