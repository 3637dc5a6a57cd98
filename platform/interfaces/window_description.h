#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// A window as data, for any toolkit to build: places in twips (1440 to the inch, 15 to the
// pixel at 96 dpi), texts in UTF-8.
struct Twips {
    int left, top, width, height;
};

struct Colour {
    std::uint8_t red, green, blue;
};

struct Font {
    std::string_view face;
    double points;
    // As Windows numbers character sets: 1 the system's default, 128 Japanese (Shift-JIS).
    int characterSet = 1;
};

enum class ControlKind { TextBox, CommandButton, Label, Line, Image };

struct ControlDescription {
    ControlKind kind;
    std::string_view name;
    Twips place;
    // The caption, the initial text, or for an image the picture's resource name.
    std::string_view caption;
    // Nothing: the system's colour for the kind.
    std::optional<Colour> foreground = std::nullopt;
    std::optional<Colour> background = std::nullopt;
    // Nothing: the window's font.
    std::optional<Font> font = std::nullopt;
    // Place in the tab order, from 0; nothing for controls that take no focus.
    std::optional<int> tabIndex = std::nullopt;
    // What a screen reader calls it; empty for the caption. Controls that lie below the
    // window's edge are working fields, never offered to assistive technology.
    std::string_view accessibleName = {};
};

struct MenuItemDescription {
    std::string_view name;
    // Empty for a separator.
    std::string_view caption;
};

struct MenuDescription {
    std::string_view name;
    std::string_view caption;
    std::span<const MenuItemDescription> items;
};

struct TimerDescription {
    std::string_view name;
    int interval;
};

enum class WindowStyle {
    // Title bar, system menu and close box; not resizable.
    FixedDialog,
    // No frame at all, kept out of the task bar.
    Splash,
};

struct WindowDescription {
    std::string_view name;
    std::string_view caption;
    WindowStyle style;
    // The client area, below the menu bar.
    int clientWidth, clientHeight;
    std::optional<Colour> background;
    Font font;
    // Bottom of the stack first.
    std::span<const ControlDescription> controls;
    std::span<const MenuDescription> menus;
    std::span<const TimerDescription> timers;

    // The control of that name; a name that is not in the description is a fault of the
    // program, and throws.
    const ControlDescription& control(std::string_view controlName) const {
        for (const ControlDescription& each : controls)
            if (each.name == controlName)
                return each;
        throw std::invalid_argument("no control " + std::string(controlName) + " in " +
                                    std::string(name));
    }
    // Whether it lies inside the client area, where the user sees it.
    bool shows(const ControlDescription& each) const {
        return each.place.top < clientHeight && each.place.left < clientWidth;
    }
};
