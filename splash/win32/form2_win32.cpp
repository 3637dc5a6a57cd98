#include "splash/win32/form2_win32.h"

#include "splash/form2_description.h"

Form2Win32::Form2Win32(std::function<void()> showMainWindow)
    : showMainWindow_(std::move(showMainWindow)),
      window_(Form2Description(),
              {.timer = [this](const std::string&) { procedures_.Timer1_Timer(); },
               // Before the main window exists, the installer's request ends the program.
               .closeRequestedByInstaller =
                   [] {
                       PostQuitMessage(0);
                       return false;
                   },
               // Closed before its tick, the splash is the program's last window.
               .destroyed =
                   [this] {
                       if (!handedOver_)
                           PostQuitMessage(0);
                   }}) {}
