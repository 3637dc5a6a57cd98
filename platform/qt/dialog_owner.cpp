/*
 * Scans the top-level windows for a visible one named Form1; the fallback may be null.
 */
#include "platform/qt/dialog_owner.h"

#include <QApplication>
#include <QWidget>

QWidget* dialogOwner() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("Form1") && window->isVisible())
            return window;
    return QApplication::activeWindow();
}
