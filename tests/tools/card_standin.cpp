// A memory card's stand-in: serves an image file through FUSE as card.img, at set write and read
// rates and one request at a time, as over a card's single bus, and counts what it serves in a
// file named stats. A kernel file system goes on it through a loop device.
//
//   card_standin [--write-mbps N] [--read-mbps N] [--forge] IMAGE MOUNTPOINT
//
// With --forge it acts as a counterfeit card: every 4 KiB block of the image that begins with
// forgedBlockMarker is stored as written but read back with other bytes.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr char forgedBlockMarker[] = "FORGED-BLOCK-4K!";
constexpr std::size_t blockSize = 4096;
constexpr std::size_t statsSize = 64;

struct Card {
    int image = -1;
    double writeBytesPerSecond = 0;
    double readBytesPerSecond = 0;
    bool forge = false;
    std::mutex bus;
    std::chrono::steady_clock::time_point busyUntil{};
    std::atomic<unsigned long long> bytesRead = 0, bytesWritten = 0;
};

Card card;

// Holds the bus for as long as the card takes to move these bytes.
void occupyBus(std::size_t bytes, double bytesPerSecond) {
    if (bytesPerSecond <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    card.busyUntil =
        std::max(card.busyUntil, now) +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond));
    std::this_thread::sleep_until(card.busyUntil);
}

void forgeBlocks(char* data, std::size_t size, off_t offset) {
    const std::size_t markerSize = sizeof forgedBlockMarker - 1;
    std::size_t first = (blockSize - static_cast<std::size_t>(offset) % blockSize) % blockSize;
    for (std::size_t at = first; at + blockSize <= size; at += blockSize)
        if (std::memcmp(data + at, forgedBlockMarker, markerSize) == 0)
            for (std::size_t i = markerSize; i < blockSize; ++i)
                data[at + i] = static_cast<char>(data[at + i] ^ 0x5a);
}

std::string statsText() {
    std::string text = "read " + std::to_string(card.bytesRead.load()) + "\nwritten " +
                       std::to_string(card.bytesWritten.load()) + "\n";
    text.resize(statsSize, ' ');
    return text;
}

bool isImage(const char* path) {
    return std::strcmp(path, "/card.img") == 0;
}

int getAttributes(const char* path, struct stat* info, fuse_file_info*) {
    std::memset(info, 0, sizeof *info);
    if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    if (isImage(path)) {
        struct stat image {};
        if (::fstat(card.image, &image) != 0)
            return -errno;
        info->st_mode = S_IFREG | 0644;
        info->st_size = image.st_size;
    } else if (std::strcmp(path, "/stats") == 0) {
        info->st_mode = S_IFREG | 0444;
        info->st_size = statsSize;
    } else {
        return -ENOENT;
    }
    info->st_nlink = 1;
    return 0;
}

int listFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    for (const char* name : {".", "..", "card.img", "stats"})
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openFile(const char* path, fuse_file_info* file) {
    if (!isImage(path) && std::strcmp(path, "/stats") != 0)
        return -ENOENT;
    // Nothing of the card stays in the kernel's cache: every read reaches the card.
    file->direct_io = 1;
    return 0;
}

int readFile(const char* path, char* data, size_t size, off_t offset, fuse_file_info*) {
    if (!isImage(path)) {
        const std::string text = statsText();
        if (offset >= static_cast<off_t>(text.size()))
            return 0;
        const std::size_t count = std::min(size, text.size() - static_cast<std::size_t>(offset));
        std::memcpy(data, text.data() + offset, count);
        return static_cast<int>(count);
    }
    const std::lock_guard lock(card.bus);
    const ssize_t got = ::pread(card.image, data, size, offset);
    if (got < 0)
        return -errno;
    if (card.forge)
        forgeBlocks(data, static_cast<std::size_t>(got), offset);
    occupyBus(static_cast<std::size_t>(got), card.readBytesPerSecond);
    card.bytesRead += static_cast<unsigned long long>(got);
    return static_cast<int>(got);
}

int writeFile(const char* path, const char* data, size_t size, off_t offset, fuse_file_info*) {
    if (!isImage(path))
        return -EACCES;
    const std::lock_guard lock(card.bus);
    const ssize_t put = ::pwrite(card.image, data, size, offset);
    if (put < 0)
        return -errno;
    occupyBus(static_cast<std::size_t>(put), card.writeBytesPerSecond);
    card.bytesWritten += static_cast<unsigned long long>(put);
    return static_cast<int>(put);
}

int syncFile(const char*, int, fuse_file_info*) {
    return ::fdatasync(card.image) == 0 ? 0 : -errno;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--write-mbps N] [--read-mbps N] [--forge] IMAGE MOUNTPOINT\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--write-mbps" || arg == "--read-mbps") && i + 1 < argc)
            (arg == "--write-mbps" ? card.writeBytesPerSecond : card.readBytesPerSecond) =
                std::atof(argv[++i]) * 1e6;
        else if (arg == "--forge")
            card.forge = true;
        else if (arg.starts_with("-"))
            return usage(argv[0]);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2)
        return usage(argv[0]);
    card.image = ::open(positional[0].c_str(), O_RDWR | O_CLOEXEC);
    if (card.image < 0) {
        std::perror(positional[0].c_str());
        return 1;
    }
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = listFolder;
    operations.open = openFile;
    operations.read = readFile;
    operations.write = writeFile;
    operations.fsync = syncFile;
    // In the foreground, so that its end can be waited for; one request at a time.
    std::vector<std::string> fuseArgs = {argv[0], "-f", "-s", positional[1]};
    std::vector<char*> fuseArgv;
    for (std::string& arg : fuseArgs)
        fuseArgv.push_back(arg.data());
    return fuse_main(static_cast<int>(fuseArgv.size()), fuseArgv.data(), &operations, nullptr);
}
