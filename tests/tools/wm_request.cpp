// Asks the window manager to change a managed window, as a pager or the user's keys would, and
// waits for its answer: wm_request WINDOW X Y WIDTH HEIGHT ACTION [ARGUMENTS]
// X Y WIDTH HEIGHT is where the window's client area rests, on the screen; X and Y given as "-"
// leave its place free, where a manager turns an action into a move. The actions:
//   maximise, fullscreen   the _NET_WM_STATE request
//   minimise               the WM_CHANGE_STATE request for the iconic state
//   restore                the _NET_ACTIVE_WINDOW request, which brings an iconic window back
//   resize W H             the _NET_MOVERESIZE_WINDOW request for a new size
//   configure W H          a plain resize of the window, which the manager is asked to allow
//   settle                 nothing: what was sent before (keys, clicks) is waited for
// Then it waits until the manager has handled the request (it answers one more, which it takes
// in turn) and the window is back at rest: mapped at that place and size
// with no maximised, full-screen or hidden state. It prints "rest", or "iconic" once the window
// has been minimised and hidden; or, when neither comes within a minute, what it is and exits
// with 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <vector>

namespace {

Display* display = nullptr;
Window window = 0;

Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

std::vector<Atom> atomsOf(const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, window, atom(property), 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32)
        atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data != nullptr)
        XFree(data);
    return atoms;
}

bool hasState(const char* state) {
    const Atom wanted = atom(state);
    for (const Atom a : atomsOf("_NET_WM_STATE"))
        if (a == wanted)
            return true;
    return false;
}

bool iconic() {
    const Atom wmState = atom("WM_STATE");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && count >= 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data != nullptr)
        XFree(data);
    return state == IconicState;
}

struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    bool anywhere = false;
};

Place placeNow() {
    Place place;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return place;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &place.x, &place.y,
                          &child);
    place.width = attributes.width;
    place.height = attributes.height;
    place.mapped = attributes.map_state == IsViewable;
    return place;
}

std::string describe() {
    const Place p = placeNow();
    std::string states;
    for (const Atom a : atomsOf("_NET_WM_STATE")) {
        char* name = XGetAtomName(display, a);
        states += std::string(" ") + (name != nullptr ? name : "?");
        if (name != nullptr)
            XFree(name);
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s at %d %d %dx%d, states:", p.mapped ? "mapped" : "unmapped",
                  p.x, p.y, p.width, p.height);
    return text + states + (iconic() ? " (iconic)" : "");
}

void sendToRoot(Window about, const char* type, long a, long b, long c, long d, long e) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// From a pager, which speaks for the user (source indication 2).
constexpr long fromUser = 2;

// Waits, by the window's events, until done() holds; false after a minute.
template <typename Done> bool waitUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (done())
            break;
        // A change that comes as no event of this window (a frame's move) is seen at the next
        // look; the events wake it as soon as there are any.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        timeval tick{0, 100000};
        select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &tick);
    }
    return true;
}

// The manager takes requests in turn: once it has answered one more, sent after, it has handled
// the one before. It answers the request for the frame of a window not yet mapped by setting
// that window's _NET_FRAME_EXTENTS, whatever state the window asked about is in.
bool handledByWindowManager() {
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    sendToRoot(probe, "_NET_REQUEST_FRAME_EXTENTS", 0, 0, 0, 0, 0);
    const bool answered = waitUntil([probe] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found =
            XGetWindowProperty(display, probe, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr && count == 4;
        if (data != nullptr)
            XFree(data);
        return found;
    });
    XDestroyWindow(display, probe);
    return answered;
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s WINDOW X Y WIDTH HEIGHT maximise|fullscreen|minimise|restore|settle\n"
                 "       %s WINDOW X Y WIDTH HEIGHT resize|configure WIDTH HEIGHT\n",
                 program, program);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 7)
        return usage(argv[0]);
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const bool anywhere = std::string(argv[2]) == "-" || std::string(argv[3]) == "-";
    const Place rest{std::atoi(argv[2]),
                     std::atoi(argv[3]),
                     std::atoi(argv[4]),
                     std::atoi(argv[5]),
                     true,
                     anywhere};
    const std::string action = argv[6];
    XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
    XSync(display, False);

    constexpr long add = 1;
    if (action == "maximise") {
        sendToRoot(window, "_NET_WM_STATE", add,
                   static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                   static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), fromUser, 0);
    } else if (action == "fullscreen") {
        sendToRoot(window, "_NET_WM_STATE", add,
                   static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN")), 0, fromUser, 0);
    } else if (action == "minimise") {
        sendToRoot(window, "WM_CHANGE_STATE", IconicState, 0, 0, 0, 0);
    } else if (action == "restore") {
        sendToRoot(window, "_NET_ACTIVE_WINDOW", fromUser, CurrentTime, 0, 0, 0);
    } else if ((action == "resize" || action == "configure") && argc == 9) {
        const int width = std::atoi(argv[7]), height = std::atoi(argv[8]);
        if (action == "resize") {
            constexpr long widthAndHeight = (1L << 10) | (1L << 11);
            sendToRoot(window, "_NET_MOVERESIZE_WINDOW", widthAndHeight | (fromUser << 12), 0, 0,
                       width, height);
        } else {
            XResizeWindow(display, window, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
            XFlush(display);
        }
    } else if (action != "settle") {
        return usage(argv[0]);
    }

    if (!handledByWindowManager()) {
        std::printf("the window manager did not answer: %s\n", describe().c_str());
        return 1;
    }
    const bool mayMinimise = action == "minimise";
    const auto atRest = [&rest] {
        const Place p = placeNow();
        return p.mapped && (rest.anywhere || (p.x == rest.x && p.y == rest.y)) &&
               p.width == rest.width && p.height == rest.height && !iconic() &&
               !hasState("_NET_WM_STATE_MAXIMIZED_VERT") &&
               !hasState("_NET_WM_STATE_MAXIMIZED_HORZ") && !hasState("_NET_WM_STATE_FULLSCREEN") &&
               !hasState("_NET_WM_STATE_HIDDEN");
    };
    // Minimised once the manager has done hiding it too: a manager that shows the window shrink
    // unmaps it only at the end, and one brought back before would be hidden again then.
    const auto minimised = [] { return iconic() && !placeNow().mapped; };
    const char* outcome = nullptr;
    if (!waitUntil([&] {
            outcome = atRest() ? "rest" : mayMinimise && minimised() ? "iconic" : nullptr;
            return outcome != nullptr;
        })) {
        std::printf("not at rest: %s\n", describe().c_str());
        return 1;
    }
    std::printf("%s\n", outcome);
    XCloseDisplay(display);
    return 0;
}
