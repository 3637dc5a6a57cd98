#pragma once

#include <QRect>

class QWidget;

// Positions and sizes are laid out in twips, 15 to a pixel at 96 dpi.
constexpr int twipsPerPixel = 15;
constexpr QRect twips(int left, int top, int width, int height) {
    return {left / twipsPerPixel, top / twipsPerPixel, width / twipsPerPixel,
            height / twipsPerPixel};
}

// Shows a window modeless, centred on the screen it opens on.
void showCentred(QWidget& window);
