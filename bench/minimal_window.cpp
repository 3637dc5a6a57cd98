// The floor for this toolkit: one window of the splash window's size, empty, or with
// --japanese-label one Japanese label in the font the program's windows use.
#include "platform/qt/japanese_fonts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(324, 152);
    if (argc > 1 && std::strcmp(argv[1], "--japanese-label") == 0) {
        installJapaneseFonts();
        auto* label = new QLabel(QString::fromUtf8("miniSDのドライブを記入"), &window);
        label->setGeometry(8, 8, 300, 20);
    }
    window.show();
    return QApplication::exec();
}
