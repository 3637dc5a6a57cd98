#include "desktop_platform.h"
#include "form1.h"
#include "japanese_fonts.h"
#include "window_placement.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pelmarok");
    installJapaneseFonts();
    DesktopPlatform platform;
    Form1 form1(platform.services());
    showCentred(form1);
    return QApplication::exec();
}
