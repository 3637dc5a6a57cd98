/*
 * Gives access to the X connection Qt itself uses and looks up atoms on it by name.
 */
#include "platform/qt/x11_connection.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstring>

xcb_connection_t* x11Connection() {
    // The offscreen platform answers for X11 too, with no connection behind it.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return x11->connection();
}

// Waits for the server's answer. A name the server does not know yet is created; a failed request
// gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    const auto length = static_cast<std::uint16_t>(std::strlen(name));
    const auto reply =
        owned(xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, length, name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
