/*
 * Sizes a widget to its contents, centres it in the primary screen's available area if a screen
 * exists, and then shows it.
 */
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void showCentred(QWidget& window) {
    window.adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                        screen->availableGeometry())
                        .topLeft());
    window.show();
}
