#include "platform/qt/window_placement.h"

#include "platform/qt/window_frame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <optional>

#ifdef PELMAROK_WITH_XCB
#include "platform/qt/x11_connection.h"

#include <chrono>
#include <cstdint>
#include <thread>
#endif

namespace {

QPoint centredTopLeft(const QSize& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QPoint()
                             : QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size,
                                                   screen->availableGeometry())
                                   .topLeft();
}

#ifdef PELMAROK_WITH_XCB
bool supportedByWindowManager(xcb_connection_t* x, xcb_window_t root, xcb_atom_t wanted) {
    const auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

std::optional<QMargins> frameExtents(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name) {
    const auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, name, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]),
                    static_cast<int>(e[3]));
}

// The frame the window manager will put around the window, asked for before the window is
// mapped (_NET_REQUEST_FRAME_EXTENTS), so that it is centred with its frame when it first
// appears rather than moved once the frame is known.
std::optional<QMargins> frameBeforeMapping(QWidget& window) {
    xcb_connection_t* x = x11Connection();
    if (x == nullptr)
        return std::nullopt;
    const auto client = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_atom_t request = atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(x, "_NET_FRAME_EXTENTS");
    if (!supportedByWindowManager(x, root, request))
        return std::nullopt;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client;
    message.type = request;
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x);
    // The manager answers by setting the property; Qt reads this connection's events, so the
    // property is asked for again until it is there, for a moment at most.
    for (int i = 0; i < 100; ++i) {
        if (const auto found = frameExtents(x, client, extents))
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}
#else
std::optional<QMargins> frameBeforeMapping(QWidget&) {
    return std::nullopt;
}
#endif

} // namespace

// Placed once: a window that moved after it appeared would jump before the user's eyes. Without
// a window manager there is no frame.
void showCentred(QWidget& window) {
    window.adjustSize();
    askForWindowFrame(window);
    // A frameless window is asked about no frame: metacity answers with a title bar for it too.
    const QMargins frame = window.windowFlags() & Qt::FramelessWindowHint
                               ? QMargins()
                               : frameBeforeMapping(window).value_or(QMargins());
    // The frame is not known to Qt before the map, so the place given is the client area's.
    window.move(centredTopLeft(window.size().grownBy(frame)) + QPoint(frame.left(), frame.top()));
    window.show();
}
