/*
 * Runs the shared splash procedures on a Win32 window: its timer callback enters them, and they
 * come back through the private overrides.
 */
#pragma once

#include "platform/win32/win32_window.h"
#include "splash/form2_procedures.h"

#include <functional>

// The start-up window built with Win32 from its description.
class Form2Win32 : private Form2Window {
public:
    explicit Form2Win32(std::function<void()> showMainWindow);

    void show() { window_.showCentred(); }

private:
    IntervalSlot& Timer1() override { return window_.timer("Timer1"); }
    void showMainWindow() override {
        // Set before the call, so that destroying the splash afterwards does not post the quit
        // message.
        handedOver_ = true;
        showMainWindow_();
    }
    void unload() override { window_.destroy(); }

    std::function<void()> showMainWindow_;
    bool handedOver_ = false;
    Win32Window window_;
    Form2Procedures procedures_{*this};
};
