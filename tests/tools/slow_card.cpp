// Preloaded into the program to make a card slow: every write to a file below $SLOW_CARD_DIR
// waits $SLOW_CARD_MS milliseconds first.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    static const char* folder = std::getenv("SLOW_CARD_DIR");
    static const int delay =
        std::getenv("SLOW_CARD_MS") ? std::atoi(std::getenv("SLOW_CARD_MS")) : 100;
    if (folder != nullptr) {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
        if (length > 0 && std::strncmp(path, folder, std::strlen(folder)) == 0)
            ::usleep(static_cast<useconds_t>(delay) * 1000);
    }
    return real(fd, buffer, size);
}
