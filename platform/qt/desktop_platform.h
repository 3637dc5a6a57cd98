/*
 * Holds the services as members and lends them to windows by reference through services(), so this
 * object must outlive each window built with them. The main window is made by its factory when
 * first asked for.
 */
#pragma once

#include "platform/card/system_card_copy.h"
#include "platform/interfaces/platform_services.h"
#include "platform/qt/card_mapping.h"
#include "platform/qt/qt_common_dialog.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_program_end.h"
#include "platform/qt/window_host.h"
#include "platform/random/clock_random_source.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

using WindowFactory = std::function<std::unique_ptr<QWidget>(PlatformServices, WindowHost&)>;

// The real services and windows, owned for the whole run.
class DesktopPlatform : public WindowHost {
public:
    explicit DesktopPlatform(WindowFactory mainWindowFactory);
    ~DesktopPlatform() override;

    PlatformServices services();

    QWidget& mainWindow() override;
    void show(QWidget& window) override;
    void unload(QWidget& window) override;

private:
    SystemClock clock_;
    // Declared after clock_, which it is constructed from.
    ClockRandomSource random_{clock_};
    SystemCardCopy copy_;
    QtCommonDialog kk_;
    QtMessageBox messages_;
    QtProgramEnd end_;
    // Keeps a reference to messages_, so it is declared after it and destroyed before it.
    CardMapping drives_;
    WindowFactory mainWindowFactory_;
    // Becomes null by itself when the window is deleted elsewhere, as after unload.
    QPointer<QWidget> mainWindow_;
};

// Loads and shows the start-up window, then delivers events until the program ends.
int startPlatform(int argc, char* argv[], WindowFactory startupWindow, WindowFactory mainWindow);
