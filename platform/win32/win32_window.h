#pragma once

#include "platform/interfaces/field_slots.h"
#include "platform/interfaces/window_description.h"
#include "platform/interfaces/window_thread.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <windows.h>

// A top-level window built with Win32 from its description: controls stacked and tab-ordered
// as described, placed in twips at the monitor's dpi, its menu and its timers.
class Win32Window : public WindowThread {
public:
    struct Events {
        std::function<void(const std::string& control)> clicked = {};
        std::function<void(const std::string& menuItem)> menuChosen = {};
        std::function<void(const std::string& timer)> timer = {};
        // Escape was pressed.
        std::function<void()> cancel = {};
        // The close box or Alt+F4: true lets the window close.
        std::function<bool()> closeRequested = {};
        // The program's installer asks it to end (closeRequestMessage): true lets the window
        // close now.
        std::function<bool()> closeRequestedByInstaller = {};
        // The user's session (a logoff, a shutdown) asks whether it may end: true lets it.
        std::function<bool()> sessionEndAsked = {};
        // The session ends now, whatever was answered; the program is ended once this returns.
        std::function<void()> sessionEnds = {};
        // The window is gone, whatever destroyed it.
        std::function<void()> destroyed = {};
    };

    Win32Window(const WindowDescription& description, Events events);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    HWND handle() const { return window_; }
    // The program's main window (the one with a menu bar), which owns its boxes and dialogs;
    // null while only the splash is up.
    static HWND mainWindow();
    // What the installer sends a window of the program to make it end, and the answer that
    // says the program heard it (earlier versions answer 0, and are sent WM_CLOSE).
    static UINT closeRequestMessage();
    static constexpr LRESULT closeRequestHeard = 1;
    HWND control(const std::string& name) const;
    TextSlot& text(const std::string& control);
    IntervalSlot& timer(const std::string& name);

    // Modeless, centred on the work area with its frame.
    void showCentred();
    void destroy();
    void setBusy(bool busy) { busy_ = busy; }
    // What the system shows while the session waits for the program to let it end; empty when
    // the program does not hold it.
    void holdSessionEnd(const std::string& reason);
    // A disabled control cannot keep the focus. The window holds it meanwhile, so that keys
    // still come as keys (with no focus at all they come as system keys), and gives it back.
    void enable(const std::string& control, bool enabled);

    void post(std::function<void()> task) override;

    // Tab, Shift+Tab and Escape, which no dialog manager handles for these windows. True when
    // the message was taken.
    static bool preTranslate(const MSG& message);

private:
    class ControlText;
    class Timer;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(HWND window, UINT message, WPARAM w, LPARAM l);
    // What the window answers to a message, or nothing for the system's default.
    std::optional<LRESULT> onCreate();
    std::optional<LRESULT> onSizeLimits(MINMAXINFO& limits) const;
    std::optional<LRESULT> onPlacing(WINDOWPOS& place) const;
    std::optional<LRESULT> onSystemCommand(WPARAM command) const;
    std::optional<LRESULT> onCommand(WPARAM w, LPARAM l);
    std::optional<LRESULT> onTimer(WPARAM id);
    std::optional<LRESULT> onStaticColours(HDC context, HWND control);
    std::optional<LRESULT> onEraseBackground(HDC context);
    std::optional<LRESULT> onSetCursor();
    std::optional<LRESULT> onDpiChanged(UINT dpi, const RECT& suggested);
    std::optional<LRESULT> onClose();
    void onGone(HWND window);
    void createControls();
    void createMenu();
    void layOut();
    void moveFocus(bool backwards);
    int pixels(int twips) const;
    HFONT font(const Font& font);

    const WindowDescription& description_;
    Events events_;
    // Set at WM_NCCREATE, cleared at WM_NCDESTROY; post reads it from other threads.
    HWND window_ = nullptr;
    std::mutex postMutex_;
    UINT dpi_ = 96;
    // The window's whole size once laid out.
    SIZE frame_{};
    bool busy_ = false;
    HWND focusWhileDisabled_ = nullptr;
    std::map<std::string, HWND> controls_;
    std::map<HWND, const ControlDescription*> described_;
    std::map<UINT, std::string> menuItems_;
    std::map<std::string, std::unique_ptr<ControlText>> texts_;
    std::map<std::string, std::unique_ptr<Timer>> timers_;
    std::map<std::string, HFONT> fonts_;
    std::map<HWND, HBRUSH> grounds_;
    HBRUSH windowGround_ = nullptr;
    HBITMAP picture_ = nullptr;
};
