#pragma once

#include "card_file_copy.h"
#include "clock_random_source.h"
#include "platform_services.h"

// The real services, owned for the whole run.
class DesktopPlatform {
public:
    DesktopPlatform();
    PlatformServices services();

private:
    SystemClock clock_;
    ClockRandomSource random_{clock_};
    PosixIo io_;
    CardFileCopy copy_;
    QtCommonDialog kk_;
    QtMessageBox messages_;
    QtProgramEnd end_;
};
