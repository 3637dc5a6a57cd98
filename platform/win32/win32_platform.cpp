/*
 * Readies the process for its windows and pumps the thread's messages, offering each one to
 * Win32Window before the usual translation and dispatch.
 */
#include "platform/win32/win32_platform.h"

#include "platform/win32/win32_window.h"

#include <commctrl.h>
#include <windows.h>

Win32Platform::Win32Platform() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

int Win32Platform::run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Win32Window::preTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // WM_QUIT carries the code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}
