#pragma once

#include "common_dialog.h"
#include "drive_mapping.h"
#include "file_copy.h"
#include "message_box.h"
#include "program_end.h"
#include "random_source.h"

// What the windows take from the desktop; tests hand in recording fakes.
struct PlatformServices {
    RandomSource& random;
    FileCopy& copy;
    CommonDialog& kk;
    MessageBox& messages;
    ProgramEnd& end;
    DriveMapping& drives;
};
