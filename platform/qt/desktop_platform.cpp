/*
 * Starts the Qt application and runs it from the start-up window to the end of the event loop.
 * startPlatform sets up style, fonts, translation and signals before any window is built, then
 * hands the services and itself as host to the window factories.
 */
#include "platform/qt/desktop_platform.h"

#include "pelmarok_version.h"
#include "platform/qt/application_style.h"
#include "platform/qt/japanese_fonts.h"
#include "platform/qt/japanese_translation.h"
#include "platform/qt/termination_signals.h"
#include "platform/qt/window_placement.h"

#include <QApplication>

DesktopPlatform::DesktopPlatform(WindowFactory mainWindowFactory)
    : drives_(
          DriveTable(DriveTable::defaultFolder()), messages_, [] { return listedMounts(); },
          chooseCardFolder, currentUser()),
      mainWindowFactory_(std::move(mainWindowFactory)) {}

DesktopPlatform::~DesktopPlatform() {
    // Deleted here, before the members are destroyed, because the window was given references to
    // them.
    delete mainWindow_;
}

PlatformServices DesktopPlatform::services() {
    return {random_, copy_.copy(), kk_, messages_, end_, drives_};
}

QWidget& DesktopPlatform::mainWindow() {
    // Built on first request, and again if the earlier window has been destroyed, since the
    // QPointer is then null.
    if (mainWindow_.isNull())
        mainWindow_ = mainWindowFactory_(services(), *this).release();
    return *mainWindow_;
}

void DesktopPlatform::show(QWidget& window) {
    showCentred(window);
}

void DesktopPlatform::unload(QWidget& window) {
    window.hide();
    // Deferred, so a window can unload itself from its own handler.
    window.deleteLater();
}

int startPlatform(int argc, char* argv[], WindowFactory startupWindow, WindowFactory mainWindow) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pelmarok");
    QApplication::setApplicationVersion(PelmarokVersion);
    // The desktop matches the windows to the desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.dorvantik.Pelmarok"));
    installApplicationStyle();
    installJapaneseFonts();
    installJapaneseTranslation();
    closeWindowsOnTerminationSignals();
    DesktopPlatform platform(std::move(mainWindow));
    const QPointer<QWidget> startup = startupWindow(platform.services(), platform).release();
    platform.show(*startup);
    const int result = QApplication::exec();
    // Null by now if the window was unloaded; otherwise it must go before the platform whose
    // services it uses.
    delete startup;
    return result;
}
