#include "platform/qt/qt_program_end.h"

#include <QApplication>
#include <QWidget>

void QtProgramEnd::end() {
    // Hidden first so nothing more is painted or clicked while the event loop winds down.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}
