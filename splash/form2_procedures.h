#pragma once

#include "platform/interfaces/field_slots.h"

// What the start-up window's procedure needs of the real windows, whatever builds them.
class Form2Window {
public:
    virtual ~Form2Window() = default;
    virtual IntervalSlot& Timer1() = 0;
    // Shows the main window, modeless and centred.
    virtual void showMainWindow() = 0;
    // Destroys the start-up window once the event that asked for it has run to its end.
    virtual void unload() = 0;
};

class Form2Procedures {
public:
    explicit Form2Procedures(Form2Window& window) : window_(window) {}

    void Timer1_Timer() {
        window_.showMainWindow();
        window_.Timer1().setInterval(0);
        window_.unload();
    }

private:
    Form2Window& window_;
};
