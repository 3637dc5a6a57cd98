#include "platform/qt/qt_program_end.h"

#include <QApplication>
#include <QWidget>
#include <cstdlib>

void QtProgramEnd::end() {
    // Hidden first so nothing more is painted or clicked while the event loop winds down.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}

void QtProgramEnd::endNow() {
    // A thread held in the system by a card that does not answer holds the whole process, even
    // against SIGKILL, until the card answers: the windows go first, and with them the program
    // as the user sees it.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::_Exit(0);
}
