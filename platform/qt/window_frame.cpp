#include "platform/qt/window_frame.h"

#include <QWidget>

#ifdef PELMAROK_WITH_XCB
#include "platform/qt/x11_connection.h"

#include <array>
#include <cstdint>

// The Motif hints, which window managers still read for a frame's buttons and functions.
namespace given {
constexpr std::uint32_t functions = 1U << 0, decorations = 1U << 1;
}
namespace function {
constexpr std::uint32_t resize = 1U << 1, move = 1U << 2, minimise = 1U << 3, maximise = 1U << 4,
                        close = 1U << 5;
}
namespace decoration {
constexpr std::uint32_t border = 1U << 1, resizeHandles = 1U << 2, title = 1U << 3,
                        systemMenu = 1U << 4, minimiseBox = 1U << 5, maximiseBox = 1U << 6;
}

// Qt offers resizing in these hints whatever the window's size, which a window manager that
// reads them shows as resize handles and a maximise function; they are written again from the
// window's own flags and size, after Qt and before the window is mapped.
void askForWindowFrame(QWidget& window) {
    xcb_connection_t* x = x11Connection();
    const Qt::WindowFlags flags = window.windowFlags();
    if (x == nullptr || flags & Qt::FramelessWindowHint || !(flags & Qt::WindowTitleHint))
        return;
    const bool fixed = window.minimumSize() == window.maximumSize();
    std::uint32_t functions = function::move;
    std::uint32_t decorations = decoration::border | decoration::title;
    if (!fixed) {
        functions |= function::resize;
        decorations |= decoration::resizeHandles;
    }
    if (flags & Qt::WindowSystemMenuHint)
        decorations |= decoration::systemMenu;
    if (flags & Qt::WindowCloseButtonHint)
        functions |= function::close;
    if (flags & Qt::WindowMinimizeButtonHint) {
        functions |= function::minimise;
        decorations |= decoration::minimiseBox;
    }
    if (flags & Qt::WindowMaximizeButtonHint && !fixed) {
        functions |= function::maximise;
        decorations |= decoration::maximiseBox;
    }
    const std::array<std::uint32_t, 5> hints{given::functions | given::decorations, functions,
                                             decorations, 0, 0};
    const xcb_atom_t motif = atom(x, "_MOTIF_WM_HINTS");
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), motif,
                        motif, 32, hints.size(), hints.data());
}
#else
void askForWindowFrame(QWidget&) {}
#endif
