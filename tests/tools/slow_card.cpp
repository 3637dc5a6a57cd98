// Preloaded into the program to make a card slow: every write to a file below $SLOW_CARD_DIR
// waits $SLOW_CARD_MS milliseconds first, and every flush of one $SLOW_CARD_SYNC_MS (0 unless
// set), as a card that takes its time to store what it was given.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

int milliseconds(const char* variable, int otherwise) {
    const char* text = std::getenv(variable);
    return text != nullptr ? std::atoi(text) : otherwise;
}

void waitIfOnCard(int fd, int delay) {
    static const char* folder = std::getenv("SLOW_CARD_DIR");
    if (folder == nullptr || delay <= 0)
        return;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length > 0 && std::strncmp(path, folder, std::strlen(folder)) == 0)
        ::usleep(static_cast<useconds_t>(delay) * 1000);
}

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    static const int delay = milliseconds("SLOW_CARD_MS", 100);
    waitIfOnCard(fd, delay);
    return real(fd, buffer, size);
}

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    static const int delay = milliseconds("SLOW_CARD_SYNC_MS", 0);
    waitIfOnCard(fd, delay);
    return real(fd);
}
