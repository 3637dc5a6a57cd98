// What reading the source again after the read-back costs: copies the source onto the drive
// several times and prints the median of the whole copy and of its second reading of the
// source, in milliseconds: recheck_cost SOURCE DRIVE RUNS
#include "copy_runs.h"
#include "platform/card/posix_io.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double milliseconds(Steady::duration time) {
    return std::chrono::duration<double, std::milli>(time).count();
}

// The second reading starts where the source is moved back to its start and ends at its end.
class TimingIo : public PosixIo {
public:
    off_t seek(int fd, off_t offset) override {
        source_ = fd;
        started_ = Steady::now();
        return PosixIo::seek(fd, offset);
    }
    ssize_t read(int fd, void* buffer, size_t size) override {
        const ssize_t got = PosixIo::read(fd, buffer, size);
        if (got == 0 && fd == source_) {
            spent = Steady::now() - started_;
            source_ = -1;
        }
        return got;
    }

    Steady::duration spent{};

private:
    int source_ = -1;
    Steady::time_point started_;
};

} // namespace

int main(int argc, char* argv[]) {
    const auto arguments = copyRuns(argc, argv);
    if (!arguments)
        return 2;
    CopyBench<TimingIo> bench(*arguments);
    if (!bench.camera)
        return 2;
    std::vector<double> copies, rechecks;
    for (int run = 0; run < arguments->runs; ++run) {
        bench.io.spent = {};
        const auto started = Steady::now();
        bench.transferWithoutWindow();
        copies.push_back(milliseconds(Steady::now() - started));
        rechecks.push_back(milliseconds(bench.io.spent));
        removePhotos(*bench.camera);
    }
    std::printf("%.1f %.1f\n", median(copies), median(rechecks));
    return 0;
}
