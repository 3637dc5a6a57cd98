/*
 * Finds the block device or image file behind a FUSE mount and opens it for reading, given a
 * descriptor on that mount. The descriptor's device number picks the line of the mount table,
 * whose type gives the name of the driver's process. The command line of each process so named
 * gives a device and a mount point. A candidate is returned only when that mount point matches and
 * the process itself holds the same device or file open.
 */
#include "platform/card/fuse_driver_device.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The mount table writes a space as \040, a tab as \011 and so on.
std::string unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash, or it is kept as it is. For "\040" the value
        // is 32, a space; i moves 3 here and 1 in the loop, past all four characters.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

struct Mount {
    std::string point, type;
};

std::optional<Mount> mountOf(dev_t device) {
    // The third field of a mountinfo line has this form, such as "8:17".
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, mounted, root, point;
        fields >> id >> parent >> mounted >> root >> point;
        // A varying number of optional fields stands before " - ", so the type cannot be found by
        // counting from the start; it is the first word after the separator.
        const auto separator = line.find(" - ");
        if (mounted != wanted || separator == std::string::npos)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        Mount mount{unescaped(point), {}};
        rest >> mount.type;
        return mount;
    }
    return std::nullopt;
}

// A process may end while it is looked at: what cannot be read reads as empty.
std::string readAll(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    // Files under /proc report no useful size, so reading goes on until nothing more comes. An
    // error also ends it and keeps what was read so far.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = ::readdir(listing))
        names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

// An absolute, lexically tidied path, without a trailing separator.
std::string absoluteFrom(const fs::path& cwd, const std::string& path) {
    // A relative path is taken from the driver's folder, not ours: "card.img" with cwd "/home/me"
    // becomes "/home/me/card.img".
    fs::path whole = fs::path(path).is_absolute() ? fs::path(path) : cwd / path;
    std::string text = whole.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The last two arguments that are no options: the device, then the mount point.
std::optional<std::pair<std::string, std::string>> deviceAndMountPoint(const std::string& cmdline) {
    std::vector<std::string> arguments;
    std::istringstream parts(cmdline);
    // The arguments in /proc/PID/cmdline are separated by zero bytes, so spaces within one
    // survive.
    for (std::string part; std::getline(parts, part, '\0');)
        arguments.push_back(part);
    std::vector<std::string> positional;
    // Starts at 1 to pass over the program's own name. A lone "-o" takes the next argument as its
    // value, so "-o rw /dev/sdb1 /media/card" leaves just the last two.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-o")
            ++i;
        else if (!arguments[i].empty() && arguments[i][0] != '-')
            positional.push_back(arguments[i]);
    }
    if (positional.size() < 2)
        return std::nullopt;
    return std::pair{positional[positional.size() - 2], positional.back()};
}

// Whether the process has the file open: the driver works on what it opened, not on whatever the
// path names now.
bool holdsOpen(const std::string& process, const struct stat& file) {
    for (const std::string& fd : namesIn(process + "/fd")) {
        struct stat held {};
        // stat follows the /proc link to the opened file itself. A descriptor closed in the
        // meantime is passed over.
        if (::stat((process + "/fd/" + fd).c_str(), &held) != 0)
            continue;
        // Block devices are compared by the device they stand for, since several nodes may name
        // one; regular files by file system and inode.
        if (S_ISBLK(file.st_mode) ? S_ISBLK(held.st_mode) && held.st_rdev == file.st_rdev
                                  : held.st_dev == file.st_dev && held.st_ino == file.st_ino)
            return true;
    }
    return false;
}

} // namespace

int openFuseDriverDevice(int fd) {
    struct stat card {};
    if (::fstat(fd, &card) != 0)
        return -1;
    const auto mount = mountOf(card.st_dev);
    if (!mount || !mount->type.starts_with("fuse"))
        return -1;
    // "fuse.exfat" gives "exfat". Without a dot, npos + 1 wraps to 0 and the whole type is kept.
    const std::string driver = mount->type.substr(mount->type.find('.') + 1);
    for (const std::string& pid : namesIn("/proc")) {
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string process = "/proc/" + pid;
        std::string name = readAll(process + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (name != driver)
            continue;
        const auto arguments = deviceAndMountPoint(readAll(process + "/cmdline"));
        std::error_code noCwd;
        const fs::path cwd = fs::read_symlink(process + "/cwd", noCwd);
        if (!arguments || noCwd || absoluteFrom(cwd, arguments->second) != mount->point)
            continue;
        const std::string device = absoluteFrom(cwd, arguments->first);
        // O_NONBLOCK keeps the open from waiting on something like a FIFO. The checks below then
        // look at the opened descriptor rather than the path, so what was checked is what the
        // caller gets, and must close.
        const int opened = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat found {};
        if (opened >= 0 && ::fstat(opened, &found) == 0 &&
            (S_ISBLK(found.st_mode) || S_ISREG(found.st_mode)) && holdsOpen(process, found))
            return opened;
        if (opened >= 0)
            ::close(opened);
    }
    // Calls in the loop leave errno at whatever failed last, so a search without a match sets its
    // own.
    errno = ENOENT;
    return -1;
}
