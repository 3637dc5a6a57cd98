// One press of Execute without a window: transfer_tool SOURCE DRIVE.
// Prints the status line, or the failure's cause and message; exits 0 or 1.
#include "clock_random_source.h"
#include "transfer_error.h"
#include "transfer_photo.h"
#include "transfer_record.h"

#include <cstdio>

#ifdef _WIN32
#include "windows_file_copy.h"
#else
#include "card_file_copy.h"
#endif

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DRIVE\n", argv[0]);
        return 2;
    }
    SystemClock clock;
    ClockRandomSource random(clock);
#ifdef _WIN32
    Win32Io io;
    WindowsFileCopy copy(io);
#else
    PosixIo io;
    CardFileCopy copy(DriveTable(DriveTable::defaultFolder()), io);
#endif
    TransferRecord record;
    record.Text1.setText(argv[1]);
    record.Text2.setText(argv[2]);
    auto fields = record.fields();
    try {
        TransferPhoto(fields, random, copy);
    } catch (const TransferError& error) {
        std::printf("%s: %s\n", std::string(failureName(error.failure())).c_str(), error.what());
        return 1;
    }
    std::printf("%s\n", record.Label3.text().c_str());
    return 0;
}
