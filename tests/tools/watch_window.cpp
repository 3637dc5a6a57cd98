// Follows a top-level window by the X server's events, so that a window that shows only for a
// moment is seen however slowly the machine runs: watch_window TITLE
// Prints "ready" once it listens; then, for the first window of that title to be mapped, one
// "at X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM" line (its place on the screen, its size, and the
// frame's extents) at its map and after every change; and "gone" when it is unmapped.
#include "x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <string>

namespace {

void printPlace(Display* display, Window window) {
    static const Atom extentsName = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    long extents[4] = {0, 0, 0, 0};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, extentsName, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 4)
        for (int i = 0; i < 4; ++i)
            extents[i] = reinterpret_cast<long*>(data)[i];
    if (data != nullptr)
        XFree(data);
    std::printf("at %d %d %d %d %ld %ld %ld %ld\n", x, y, attributes.width, attributes.height,
                extents[0], extents[1], extents[2], extents[3]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TITLE\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    Display* display = watchTopLevelWindows();
    if (display == nullptr)
        return 1;
    const Window root = DefaultRootWindow(display);
    std::printf("ready\n");
    std::fflush(stdout);

    // Every new top-level window is followed from its creation, before a window manager can
    // reparent it, so that its own map, moves and unmap reach here.
    Window followed = 0;
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case CreateNotify:
            if (followed == 0 && event.xcreatewindow.parent == root)
                XSelectInput(display, event.xcreatewindow.window,
                             StructureNotifyMask | PropertyChangeMask);
            break;
        case MapNotify:
            if (followed == 0 && titleOf(display, event.xmap.window) == title)
                followed = event.xmap.window;
            if (event.xmap.window == followed)
                printPlace(display, followed);
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == followed)
                printPlace(display, followed);
            break;
        case PropertyNotify:
            // A title given only once the window shows.
            if (followed == 0 && viewable(display, event.xproperty.window) &&
                titleOf(display, event.xproperty.window) == title)
                followed = event.xproperty.window;
            if (event.xproperty.window == followed)
                printPlace(display, followed);
            break;
        case UnmapNotify:
        case DestroyNotify:
            if (followed != 0 &&
                (event.xunmap.window == followed || event.xdestroywindow.window == followed)) {
                std::printf("gone\n");
                std::fflush(stdout);
                XCloseDisplay(display);
                return 0;
            }
            break;
        default:
            break;
        }
    }
}
