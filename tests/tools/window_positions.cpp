// Starts a program and records where its window of the given title is on the screen, from the
// moment it is mapped until the given time after: one "milliseconds x y" line (the client area's
// top-left corner) at the map and after every change of place.
// window_positions TITLE MILLISECONDS PROGRAM [ARGS...]
#include "x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Searches depth first and returns the first match, or 0. A child's own title is tested before its
// descendants, and depth counts the further levels allowed: 3 from the root reaches four levels
// down, enough to find a window inside a manager's frame.
Window find(Display* display, Window under, const std::string& title, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (titleOf(display, children[i]) == title)
            found = children[i];
        else if (depth > 0)
            found = find(display, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE MILLISECONDS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const auto watch = std::chrono::milliseconds(std::atoi(argv[2]));
    Display* display = watchTopLevelWindows();
    if (display == nullptr)
        return 1;
    const Window root = DefaultRootWindow(display);
    const pid_t child = fork();
    if (child == 0) {
        // argv ends with a null pointer, so its tail serves as the program's argument list. If the
        // exec fails, _exit leaves without running the parent's exit handlers or flushing its
        // copied output buffers.
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    Window window = 0;
    std::chrono::steady_clock::time_point mappedAt;
    int lastX = -1, lastY = -1;
    // Translating the window's own origin to the root gives a screen position whatever frame it
    // sits in. Events that leave the place unchanged print nothing.
    const auto record = [&] {
        int x = 0, y = 0;
        Window ignored = 0;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &ignored);
        if (x == lastX && y == lastY)
            return;
        lastX = x, lastY = y;
        const auto since = std::chrono::steady_clock::now() - mappedAt;
        std::printf("%.1f %d %d\n", std::chrono::duration<double, std::milli>(since).count(), x, y);
        std::fflush(stdout);
    };
    int result = 1;
    const auto started = std::chrono::steady_clock::now();
    // The 30 seconds cover both the wait for the window and the watch; result becomes 0 only when
    // the watch completes.
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        // Tested before any event is taken, so a steady stream of events cannot prolong the watch.
        if (window != 0 && std::chrono::steady_clock::now() - mappedAt >= watch) {
            record();
            result = 0;
            break;
        }
        // Xlib may already hold events it has read, which poll on the socket would not report. The
        // 10 ms limit keeps the time checks running, and the second look avoids blocking in
        // XNextEvent after a timeout.
        if (XPending(display) == 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 10);
            if (XPending(display) == 0)
                continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (window == 0) {
            // Until the window is found, any event merely prompts a new search; its contents are
            // not used.
            const Window found = find(display, root, title, 3);
            if (found == 0 || !viewable(display, found))
                continue;
            window = found;
            mappedAt = std::chrono::steady_clock::now();
            XSelectInput(display, window, StructureNotifyMask);
        }
        record();
    }
    // Waiting after the signal reaps the child, and blocks until it has really ended.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (result != 0)
        std::fprintf(stderr, "no window titled %s was mapped\n", title.c_str());
    return result;
}
