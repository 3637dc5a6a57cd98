// What the copy benchmarks share: their arguments SOURCE DRIVE RUNS, the program's own copy onto
// the drive's camera folder, and the median of their runs.
#pragma once

#include "platform/card/drive_path.h"
#include "platform/card/posix_file_copy.h"
#include "platform/random/clock_random_source.h"
#include "transfer/transfer_photo.h"
#include "transfer/transfer_record.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CopyRuns {
    std::string source, drive;
    int runs = 0;
};

inline std::optional<CopyRuns> copyRuns(int argc, char* argv[]) {
    if (argc != 4)
        return std::nullopt;
    return CopyRuns{argv[1], argv[2], std::atoi(argv[3])};
}

inline std::optional<std::filesystem::path> cameraFolder(const DriveTable& table,
                                                         const std::string& drive) {
    return table.resolve(DrivePath{drive[0], {"DCIM", "100KKC24"}});
}

// The copy as the program makes it on Linux, through IO, whose calls a benchmark may time.
// Without a camera folder on the drive, `camera` is empty.
template <class Io = PosixIo> struct CopyBench {
    explicit CopyBench(CopyRuns runs) : arguments(std::move(runs)) {}

    // One press of 実行 without a window.
    void transferWithoutWindow() {
        TransferRecord record;
        record.Text1.setText(arguments.source);
        record.Text2.setText(arguments.drive);
        auto fields = record.fields();
        TransferPhoto(fields, random, copy);
    }

    const CopyRuns arguments;
    SystemClock clock;
    ClockRandomSource random{clock};
    Io io;
    const DriveTable table{DriveTable::defaultFolder()};
    PosixFileCopy copy{table, io};
    const std::optional<std::filesystem::path> camera = cameraFolder(table, arguments.drive);
};

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run starts from a camera folder without the photos of the runs before.
inline void removePhotos(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
}
