// Whatever is typed as the drive, or as a whole path: no crash, nothing outside the drive's
// card, and every refusal names one of the known causes.
#include "platform/card/posix_file_copy.h"
#include "platform/interfaces/transfer_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Never writes: the card answers as if write-protected.
class ReadOnlyCard : public PosixIo {
public:
    int openAt(int dirFd, const char* name, int flags, mode_t mode) override {
        if (flags & O_CREAT) {
            errno = EROFS;
            return -1;
        }
        return PosixIo::openAt(dirFd, name, flags, mode);
    }
};

struct Card {
    std::filesystem::path root;
    std::filesystem::path source;

    Card() {
        // Under TMPDIR, which the runner gives a folder of its own and removes.
        std::string pattern = (std::filesystem::temp_directory_path() / "card-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(root / "card" / "DCIM" / "100KKC24");
        std::filesystem::create_directories(root / "drives");
        std::filesystem::create_directory_symlink(root / "card", root / "drives" / "f");
        source = root / "photo.jpg";
        std::filesystem::create_directories(root / "card" / "x");
        FILE* file = std::fopen(source.c_str(), "w");
        std::fputs("photo", file);
        std::fclose(file);
    }
};

Card& card() {
    static Card instance;
    return instance;
}

bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto normal = path.lexically_normal();
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
    return end == folder.end() && normal.string().find("/../") == std::string::npos;
}

void checkResolution(const std::string& text) {
    const DriveTable drives(card().root / "drives");
    const auto parsed = parseDrivePath(text);
    if (!parsed)
        return;
    for (const auto& component : parsed->components)
        if (!isValidCardComponent(component))
            std::abort();
    // Only drive F is mapped, to the card.
    if (const auto native = drives.resolve(*parsed)) {
        if (std::tolower(parsed->letter) != 'f' || !inside(*native, card().root / "card"))
            std::abort();
    }
}

void checkCopy(const std::string& source, const std::string& destination) {
    ReadOnlyCard io;
    PosixFileCopy copy(DriveTable(card().root / "drives"), io);
    try {
        copy.copy(source, destination);
    } catch (const TransferError& error) {
        if (failureName(error.failure()) == "unknown" || std::string(error.what()).empty())
            std::abort();
        return;
    }
    std::abort(); // nothing can be written on a read-only card
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string destination = text + ":\\DCIM\\100KKC24\\KC314221.JPG";
    checkResolution(text);
    checkResolution(destination);
    checkCopy(card().source.string(), destination);
    checkCopy(text, "F:\\DCIM\\100KKC24\\KC314221.JPG");
    return 0;
}
