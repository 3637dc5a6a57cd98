#pragma once

class QWidget;

// The window that owns the program's boxes and dialogs: the main window once it is shown (so a
// box stays above it and keeps its icon, also when none is active between two boxes), else the
// active window.
QWidget* dialogOwner();
