#pragma once

#include "main_window/form1_procedures.h"
#include "platform/interfaces/platform_services.h"
#include "platform/win32/win32_window.h"

// The main window built with Win32 from its description; its events go to its procedures.
class Form1Win32 : private Form1Window {
public:
    explicit Form1Win32(PlatformServices services);

    void show() { window_.showCentred(); }

private:
    TransferFields fields() override;
    void setCopying(bool copying) override;
    void closeWindow() override { window_.destroy(); }
    WindowThread& thread() override { return window_; }

    Win32Window window_;
    Form1Procedures procedures_;
};
