// One press of Execute without a window: transfer_tool SOURCE DRIVE.
// Prints the status line (and a warning on a second line), or the failure's cause and message;
// exits 0 or 1. On Linux, PELMAROK_KILL_AT names a step of the copy at which the tool kills
// itself, as a crash or a power cut would stop it there.
#include "platform/interfaces/transfer_error.h"
#include "platform/random/clock_random_source.h"
#include "transfer/transfer_photo.h"
#include "transfer/transfer_record.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/card/win32_file_copy.h"
#include "platform/text/text_conversion.h"

#include <shellapi.h>
#else
#include "platform/card/posix_file_copy.h"
#include "tests/tools/killing_io.h"

#include <cstdlib>
#endif

namespace {

// The arguments as UTF-8 whatever the system's code page: a Japanese path must survive.
std::vector<std::string> arguments(int argc, char* argv[]) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    return texts;
#else
    return {argv, argv + argc};
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> args = arguments(argc, argv);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DRIVE\n", argv[0]);
        return 2;
    }
    SystemClock clock;
    ClockRandomSource random(clock);
#ifdef _WIN32
    Win32Io io;
    Win32FileCopy copy(io);
#else
    const char* killAt = std::getenv("PELMAROK_KILL_AT");
    KillingIo io(killAt != nullptr ? killAt : "");
    PosixFileCopy copy(DriveTable(DriveTable::defaultFolder()), io);
#endif
    TransferRecord record;
    record.Text1.setText(args[1]);
    record.Text2.setText(args[2]);
    auto fields = record.fields();
    CopyOutcome outcome;
    try {
        outcome = TransferPhoto(fields, random, copy);
    } catch (const TransferError& error) {
        std::printf("%s: %s\n", std::string(failureName(error.failure())).c_str(), error.what());
        return 1;
    }
    std::printf("%s\n", record.Label3.text().c_str());
    if (!outcome.warning.empty())
        std::printf("warning: %s\n", outcome.warning.c_str());
    return 0;
}
