/*
 * Builds the list of volumes from the text of a mount table, and separately examines one folder. A
 * table line becomes a volume once its fields parse and its type passes the filter; its escapes
 * are undone first, because the label and removable lookups need the real device path. The look at
 * a folder queries the mounted file system itself, and two such looks can then be compared for
 * identity.
 */
#include "platform/card/mount_search.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>

namespace {

// The table writes a space, a tab, a newline and a backslash as \040, \011, \012 and \134.
std::string unescapeOctal(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Three octal digits must follow, or the backslash stays as it is. In "My\040Card" the
        // digits at 3 to 5 give 32, a space, and the loop resumes at the C.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        text.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            plain.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

// udev names a label's link with \x20 for a space, and so on.
std::string unescapeHex(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes before the digit tests, so a cut-off escape at the end is copied
        // unchanged and never read past.
        if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            plain.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

// File systems that never hold a card; an automounter's would be mounted by being looked at.
bool neverACard(std::string_view type) {
    for (const char* kernels :
         {"autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts",
          "efivarfs", "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc", "pstore", "rpc_pipefs",
          "securityfs", "sysfs", "tracefs"})
        if (type == kernels)
            return true;
    return false;
}

// The volume's own name, as the desktop shows it: its label, else its folder's name.
std::string labelOf(const std::string& device, const std::filesystem::path& mountPoint) {
    std::error_code error;
    // Links are resolved on both sides, so the comparison is between final device nodes. A source
    // that is no path, such as tmpfs, normally fails here and gets its folder's name.
    const auto deviceFile = std::filesystem::canonical(device, error);
    if (!error && device.rfind("/dev/", 0) == 0) {
        for (std::filesystem::directory_iterator entry("/dev/disk/by-label", error), end;
             !error && entry != end; entry.increment(error)) {
            // Kept apart from the loop's own error, so one dangling link skips that entry instead
            // of ending the search.
            std::error_code unresolved;
            if (std::filesystem::canonical(entry->path(), unresolved) == deviceFile && !unresolved)
                return unescapeHex(entry->path().filename().string());
        }
    }
    return mountPoint.filename().string();
}

// By the kernel's account: /sys/class/block/NAME/removable, or its disk's for a partition.
bool isRemovable(const std::string& device) {
    const std::filesystem::path name = std::filesystem::path(device).filename();
    if (device.rfind("/dev/", 0) != 0 || name.empty())
        return false;
    std::error_code error;
    // The resolved path of a partition lies inside its disk's folder, as in block/sda/sda1, which
    // makes the parent the disk.
    const auto block = std::filesystem::canonical("/sys/class/block" / name, error);
    if (error)
        return false;
    for (const auto& folder : {block, block.parent_path()}) {
        std::ifstream flag(folder / "removable");
        char value = 0;
        if (flag >> value)
            return value == '1';
    }
    return false;
}

} // namespace

std::vector<Volume> listedMounts(std::istream& mountinfo) {
    std::vector<Volume> volumes;
    for (std::string line; std::getline(mountinfo, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, options, field;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint >> options))
            continue;
        // Optional fields vary in number, possibly none; a line that ends without the lone dash is
        // dropped below.
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        if (field != "-" || !(fields >> type >> source) || neverACard(type))
            continue;
        Volume volume;
        volume.mountPoint = unescapeOctal(mountPoint);
        const std::string device = unescapeOctal(source);
        volume.label = labelOf(device, volume.mountPoint);
        // The added commas make ro match as a whole option only: "rw,errors=remount-ro" does not
        // count as read-only.
        volume.readOnly = ("," + options + ",").find(",ro,") != std::string::npos;
        volume.removable = isRemovable(device);
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::vector<Volume> listedMounts() {
    std::ifstream mountinfo("/proc/self/mountinfo");
    return listedMounts(mountinfo);
}

MountLook lookAtMount(const std::filesystem::path& folder) {
    MountLook look;
    struct stat own {};
    if (::stat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode))
        return look;
    look.exists = true;
    look.device = static_cast<std::uint64_t>(own.st_dev);
    look.inode = static_cast<std::uint64_t>(own.st_ino);
    look.phoneCard = isPhoneCard(folder);
    struct stat parent {};
    // A parent on another device marks a mount's root; the same inode on the same device marks the
    // system's root, whose parent is itself.
    const bool ownRoot = ::stat((folder / "..").c_str(), &parent) == 0 &&
                         (parent.st_dev != own.st_dev || parent.st_ino == own.st_ino);
    struct statvfs fileSystem {};
    if (ownRoot && ::statvfs(folder.c_str(), &fileSystem) == 0) {
        look.bytes = static_cast<std::uint64_t>(fileSystem.f_blocks) * fileSystem.f_frsize;
        look.readOnly = (fileSystem.f_flag & ST_RDONLY) != 0;
    }
    return look;
}

bool sameFolder(const MountLook& a, const MountLook& b) {
    // Two failed looks both carry zeros for device and inode, so existence is required first.
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}
