/*
 * Shows the splash, whose callback builds the main window on its first call and shows that same
 * window on later ones.
 */
#include "main_window/win32/form1_win32.h"
#include "platform/win32/win32_platform.h"
#include "splash/win32/form2_win32.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Win32Platform platform;
    std::unique_ptr<Form1Win32> mainWindow;
    Form2Win32 splash([&] {
        if (!mainWindow)
            mainWindow = std::make_unique<Form1Win32>(platform.services());
        mainWindow->show();
    });
    splash.show();
    return Win32Platform::run();
}
