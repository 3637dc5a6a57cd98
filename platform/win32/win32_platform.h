#pragma once

#include "platform/card/system_card_copy.h"
#include "platform/interfaces/drive_mapping.h"
#include "platform/interfaces/platform_services.h"
#include "platform/random/clock_random_source.h"
#include "platform/win32/win32_services.h"

// The real services, owned for the whole run.
class Win32Platform {
public:
    // Readies the process: no system box for an empty card reader, the common controls.
    Win32Platform();

    PlatformServices services() { return {random_, copy_.copy(), kk_, messages_, end_, drives_}; }

    // Delivers events until the program ends; its exit code.
    static int run();

private:
    SystemClock clock_;
    ClockRandomSource random_{clock_};
    SystemCardCopy copy_;
    Win32CommonDialog kk_;
    Win32MessageBox messages_;
    Win32ProgramEnd end_;
    SystemDriveLetters drives_;
};
