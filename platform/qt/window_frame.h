#pragma once

class QWidget;

// Asks the window manager, before the window is mapped, for a frame that offers only what the
// window allows: no resizing when its size is fixed, no minimise or maximise box it lacks.
void askForWindowFrame(QWidget& window);
