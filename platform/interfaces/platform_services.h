#pragma once

#include "platform/interfaces/file_copy.h"
#include "platform/qt/common_dialog.h"
#include "platform/qt/drive_mapping.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_end.h"
#include "platform/random/random_source.h"

// What the windows take from the desktop; tests hand in recording fakes.
struct PlatformServices {
    RandomSource& random;
    FileCopy& copy;
    CommonDialog& kk;
    MessageBox& messages;
    ProgramEnd& end;
    DriveMapping& drives;
};
