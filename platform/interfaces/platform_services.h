#pragma once

#include "platform/interfaces/common_dialog.h"
#include "platform/interfaces/drive_mapping.h"
#include "platform/interfaces/file_copy.h"
#include "platform/interfaces/message_box.h"
#include "platform/interfaces/program_end.h"
#include "platform/random/random_source.h"

// What the windows take from the desktop; tests hand in recording fakes.
struct PlatformServices {
    RandomSource& random;
    FileCopy& copy;
    CommonDialog& kk;
    MessageBoxes& messages;
    ProgramEnd& end;
    DriveMapping& drives;
};
