#include "platform/qt/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

QPoint centredTopLeft(const QSize& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QPoint()
                             : QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size,
                                                   screen->availableGeometry())
                                   .topLeft();
}

// The window manager tells the frame's size only once the window is mapped; the window is then
// centred again with it. Without a window manager there is no frame, and nothing moves.
void centreWithFrameOnceKnown(QWidget* window, int triesLeft) {
    QTimer::singleShot(50, window, [window, triesLeft] {
        const QSize frame = window->frameGeometry().size();
        if (frame != window->size()) {
            window->move(centredTopLeft(frame));
            return;
        }
        if (triesLeft > 1)
            centreWithFrameOnceKnown(window, triesLeft - 1);
    });
}

} // namespace

void showCentred(QWidget& window) {
    window.adjustSize();
    window.move(centredTopLeft(window.size()));
    window.show();
    centreWithFrameOnceKnown(&window, 10);
}
