// What the copy benchmarks share: their arguments SOURCE DRIVE RUNS, the camera folder they copy
// into, and the median of their runs.
#pragma once

#include "platform/card/drive_path.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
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

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run starts from a camera folder without the photos of the runs before.
inline void removePhotos(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
}
