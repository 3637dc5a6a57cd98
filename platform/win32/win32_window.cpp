/*
 * Builds a native window from its description and turns its messages into calls of the Events
 * callbacks. Everything is made inside the constructor's CreateWindowExW call: procedure ties the
 * handle to the object, then onCreate makes the parts and lays them out. Later messages go from
 * procedure to handle, where an optional result tells an answer from a message left to the system.
 * Other threads reach the window through post, whose mutex also guards the clearing of window_.
 * When the handle goes, onGone unties it and frees the tasks still waiting.
 */
#include "platform/win32/win32_window.h"

#include "platform/text/text_conversion.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Its lParam owns a std::function on the heap: whoever takes the message from the queue must
// delete it, as procedure and onGone do.
constexpr UINT postedTask = WM_APP + 1;
// Items are numbered 100, 101 and on through all the menus, without starting again at each popup.
constexpr UINT firstMenuId = 100;
constexpr int twipsPerInch = 1440;
const wchar_t* const windowClass = L"PelmarokWindow";

std::wstring wide(std::string_view utf8) {
    return widen(std::string(utf8));
}

COLORREF colour(const Colour& c) {
    return RGB(c.red, c.green, c.blue);
}

// The call gives 0 for an invalid handle; 96 is the dpi of an unscaled display.
UINT dpiOf(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi == 0 ? 96 : dpi;
}

// The static's initialiser runs once, so the first window registers the class and later calls do
// nothing.
void registerClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = procedure;
        type.hInstance = GetModuleHandleW(nullptr);
        // No icon for the class: the splash has none; the main window is given its own.
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A class takes a system colour in place of a brush as the colour's index plus one.
        type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        type.lpszClassName = windowClass;
        return RegisterClassExW(&type) != 0;
    }();
    (void)registered;
}

// TRUE goes on to the next window, FALSE stops at the first match. The menu bar is what tells the
// main window from a splash of the same class, so a second window with a menu would make the
// result depend on the enumeration's order.
BOOL CALLBACK takeMainWindow(HWND window, LPARAM found) {
    wchar_t type[32] = {};
    if (GetClassNameW(window, type, 32) == 0 || std::wstring(type) != windowClass ||
        GetMenu(window) == nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

} // namespace

// Every process that registers this string gets the same number, so the sender and the window
// agree on it. It is known only at run time, hence the comparison in procedure instead of a case
// in handle.
UINT Win32Window::closeRequestMessage() {
    static const UINT message = RegisterWindowMessageW(L"PelmarokCloseRequestedByInstaller");
    return message;
}

// Looks through the calling thread's windows alone: asked from a thread that did not make the main
// window, it gives null.
HWND Win32Window::mainWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeMainWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Keeps no copy of the text: each read and write goes to the control, so what the user typed is
// seen at once.
class Win32Window::ControlText : public TextSlot {
public:
    explicit ControlText(HWND control) : control_(control) {}
    std::string text() const override {
        // One place more for the closing null. The length may be reported too large, so the count
        // really copied sets the final size: "abc" takes a buffer of 4 and ends at 3.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control_)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(control_, text.data(), static_cast<int>(text.size()))));
        return narrow(text);
    }
    void setText(const std::string& text) override {
        SetWindowTextW(control_, widen(text).c_str());
    }

private:
    HWND control_;
};

// An interval of 0 or less stops the timer. Setting a running one replaces it under the same id,
// so the wait starts afresh. It fires as WM_TIMER, which onTimer matches by id.
class Win32Window::Timer : public IntervalSlot {
public:
    Timer(HWND window, UINT_PTR id) : window_(window), id_(id) {}
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override {
        interval_ = milliseconds;
        if (milliseconds > 0)
            SetTimer(window_, id_, static_cast<UINT>(milliseconds), nullptr);
        else
            KillTimer(window_, id_);
    }
    UINT_PTR id() const { return id_; }

private:
    HWND window_;
    UINT_PTR id_;
    int interval_ = 0;
};

// The description is kept by reference, and described_ points at its controls, so it must outlive
// the window and its list of controls must not change.
Win32Window::Win32Window(const WindowDescription& description, Events events)
    : description_(description), events_(std::move(events)) {
    registerClass(&Win32Window::procedure);
    const bool splash = description.style == WindowStyle::Splash;
    // Without WS_VISIBLE the window stays hidden while it is built; its 100 by 100 size is
    // replaced by layOut before showCentred shows it.
    const DWORD style = splash ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    const DWORD extended = splash ? WS_EX_TOOLWINDOW : WS_EX_DLGMODALFRAME;
    // The window binds itself to this object at WM_NCCREATE and builds itself at WM_CREATE.
    CreateWindowExW(extended, windowClass, wide(description.caption).c_str(), style, CW_USEDEFAULT,
                    CW_USEDEFAULT, 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

// The icons, menu, controls, places and timers, all there before the system's creation returns.
std::optional<LRESULT> Win32Window::onCreate() {
    // window_ is already set here, by WM_NCCREATE, though CreateWindowExW has not returned yet.
    dpi_ = dpiOf(window_);
    if (description_.style != WindowStyle::Splash) {
        // Each size from its own picture in the icon file; LoadIconW would scale the large one.
        const auto icon = [](int width, int height) {
            return reinterpret_cast<LPARAM>(LoadImageW(GetModuleHandleW(nullptr), L"IDI_PELMAROK",
                                                       IMAGE_ICON, GetSystemMetrics(width),
                                                       GetSystemMetrics(height), LR_SHARED));
        };
        // Loaded with LR_SHARED, the icons belong to the system and are not destroyed with this
        // object.
        SendMessageW(window_, WM_SETICON, ICON_BIG, icon(SM_CXICON, SM_CYICON));
        SendMessageW(window_, WM_SETICON, ICON_SMALL, icon(SM_CXSMICON, SM_CYSMICON));
    }
    if (description_.background)
        windowGround_ = CreateSolidBrush(colour(*description_.background));
    // The order matters: layOut places the controls, and counts the menu bar's height in the frame
    // only if the bar is already attached.
    createMenu();
    createControls();
    layOut();
    // A window's timer id may not be 0.
    UINT_PTR id = 1;
    for (const TimerDescription& each : description_.timers) {
        auto timer = std::make_unique<Timer>(window_, id++);
        timer->setInterval(each.interval);
        timers_[std::string(each.name)] = std::move(timer);
    }
    // Zero lets the creation go on; -1 would end it.
    return 0;
}

// The window goes first, since its controls use the fonts, brushes and picture until they are
// destroyed.
Win32Window::~Win32Window() {
    destroy();
    for (auto& [name, font] : fonts_)
        DeleteObject(font);
    for (auto& [control, brush] : grounds_)
        DeleteObject(brush);
    if (windowGround_)
        DeleteObject(windowGround_);
    if (picture_)
        DeleteObject(picture_);
}

// DestroyWindow sends WM_NCDESTROY before it returns, and onGone then clears window_, so a second
// call, such as the destructor's after a close, does nothing. It must run on the thread that made
// the window.
void Win32Window::destroy() {
    if (window_ == nullptr)
        return;
    for (auto& [name, timer] : timers_)
        KillTimer(window_, timer->id());
    ShowWindow(window_, SW_HIDE);
    DestroyWindow(window_);
}

// The last message, however the window went: tasks posted to it and not yet run are freed, none
// is posted after, and the object no longer answers for the handle.
void Win32Window::onGone(HWND window) {
    // From here on, procedure finds no object for this handle and passes its messages to the
    // system.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    {
        // The lock post holds: a task is either queued before this point, and freed by the loop
        // below, or finds no window and is freed by post.
        const std::lock_guard lock(postMutex_);
        window_ = nullptr;
    }
    // Posted messages alone: a message another thread sends would run now, in mid-end.
    MSG posted;
    while (PeekMessageW(&posted, window, postedTask, postedTask, PM_REMOVE | PM_QS_POSTMESSAGE))
        delete reinterpret_cast<std::function<void()>*>(posted.lParam);
    // Called with the lock released and window_ already null.
    if (events_.destroyed)
        events_.destroyed();
}

// A window described without menus gets no bar, and mainWindow therefore passes it over.
void Win32Window::createMenu() {
    if (description_.menus.empty())
        return;
    HMENU bar = CreateMenu();
    UINT id = firstMenuId;
    for (const MenuDescription& menu : description_.menus) {
        HMENU popup = CreatePopupMenu();
        for (const MenuItemDescription& item : menu.items) {
            // An empty caption stands for a separator, which uses up no id.
            if (item.caption.empty()) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            AppendMenuW(popup, MF_STRING, id, wide(item.caption).c_str());
            menuItems_[id++] = std::string(item.name);
        }
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), wide(menu.caption).c_str());
    }
    // Once attached, the bar and its popups are destroyed with the window, so no handle is kept.
    SetMenu(window_, bar);
}

void Win32Window::createControls() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const ControlDescription& each : description_.controls) {
        const wchar_t* type = L"STATIC";
        // Siblings clipped, so that the stacking order decides what paints where boxes touch.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD extended = 0;
        std::wstring caption = wide(each.caption);
        switch (each.kind) {
        case ControlKind::TextBox:
            type = L"EDIT";
            style |= ES_AUTOHSCROLL | ES_LEFT;
            extended = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::CommandButton:
            type = L"BUTTON";
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::Label:
            // SS_NOPREFIX shows an ampersand as it is, instead of underlining the next letter.
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case ControlKind::Line:
            style |= SS_BLACKRECT;
            caption.clear();
            break;
        case ControlKind::Image:
            style |= SS_BITMAP;
            // A bitmap control would take its text as the name of a resource to load; the picture
            // is set by message below.
            caption.clear();
            break;
        }
        if (each.tabIndex)
            style |= WS_TABSTOP;
        // Made with no size, which layOut gives, and with no id: onCommand knows a control by its
        // handle.
        HWND control = CreateWindowExW(extended, type, caption.c_str(), style, 0, 0, 0, 0, window_,
                                       nullptr, instance, nullptr);
        // Zero lifts the edit control's default limit on typed text to the largest it allows.
        if (each.kind == ControlKind::TextBox)
            SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
        if (each.kind == ControlKind::Image) {
            // The control does not own the bitmap it is given, so the destructor deletes it.
            picture_ = static_cast<HBITMAP>(
                LoadImageW(instance, L"LOGO", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
            SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_));
        }
        // Kept under the control's handle, by which onStaticColours looks it up at each paint.
        if (each.background)
            grounds_[control] = CreateSolidBrush(colour(*each.background));
        controls_[std::string(each.name)] = control;
        described_[control] = &each;
        if (each.kind == ControlKind::TextBox || each.kind == ControlKind::Label)
            texts_[std::string(each.name)] = std::make_unique<ControlText>(control);
    }
    // Described bottom of the stack first: each goes on top of those before it.
    for (const ControlDescription& each : description_.controls)
        SetWindowPos(controls_[std::string(each.name)], HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// MulDiv rounds to the nearest pixel and does not overflow in the product: 100 twips at 96 dpi are
// 6.67, so 7; at 144 dpi they are 10.
int Win32Window::pixels(int twips) const {
    return MulDiv(twips, static_cast<int>(dpi_), twipsPerInch);
}

// Makes each font once and keeps it until the destructor. The dpi is part of the key, so a move to
// another monitor makes new fonts and leaves the old ones valid for controls that still hold them.
HFONT Win32Window::font(const Font& font) {
    const std::string key = std::string(font.face) + "/" + std::to_string(font.points) + "/" +
                            std::to_string(font.characterSet) + "/" + std::to_string(dpi_);
    auto& made = fonts_[key];
    // A negative height asks for the height of the characters, without the internal leading. A
    // point is 1/72 inch: 8 points at 96 dpi are 10.67 pixels, rounded to 11 and passed as -11.
    if (made == nullptr)
        made = CreateFontW(-static_cast<int>(font.points * dpi_ / 72.0 + 0.5), 0, 0, 0, FW_NORMAL,
                           FALSE, FALSE, FALSE, static_cast<DWORD>(font.characterSet),
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, wide(font.face).c_str());
    return made;
}

// Places, sizes and fonts at the window's dpi; again when it moves to another monitor.
void Win32Window::layOut() {
    for (const ControlDescription& each : description_.controls) {
        HWND control = controls_[std::string(each.name)];
        // At least one pixel each way, so that a thin line does not vanish: 5 twips at 96 dpi
        // would round to 0.
        MoveWindow(control, pixels(each.place.left), pixels(each.place.top),
                   std::max(1, pixels(each.place.width)), std::max(1, pixels(each.place.height)),
                   TRUE);
        SendMessageW(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(font(each.font.value_or(description_.font))), TRUE);
    }
    // Works from the client area out to the whole window. The adjusted rectangle starts at
    // negative coordinates, so the size is a difference: from -8 to 408 is 416 wide.
    RECT frame{0, 0, pixels(description_.clientWidth), pixels(description_.clientHeight)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)),
                             GetMenu(window_) != nullptr,
                             static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
    // To be stored before the window is resized: onSizeLimits and onPlacing answer from frame_
    // during that call, and an old value there would hold the window at its old size.
    frame_ = {frame.right - frame.left, frame.bottom - frame.top};
    SetWindowPos(window_, nullptr, 0, 0, frame_.cx, frame_.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Null for a name the description does not have.
HWND Win32Window::control(const std::string& name) const {
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

// Text boxes and labels alone have a slot; another name throws std::out_of_range. The reference
// lasts as long as this object, even after the window is gone.
TextSlot& Win32Window::text(const std::string& control) {
    return *texts_.at(control);
}

// An unknown name throws std::out_of_range, as in text.
IntervalSlot& Win32Window::timer(const std::string& name) {
    return *timers_.at(name);
}

void Win32Window::showCentred() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame;
    GetWindowRect(window_, &frame);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Half the spare room goes on each side: a frame 400 wide in a work area from 0 to 1920 starts
    // at 760. Adding the area's own corner matters on a second monitor, whose coordinates may
    // start far from 0 or below it.
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window_, SW_SHOW);
    // Paints now, without waiting for the message loop to get to it.
    UpdateWindow(window_);
    // The focus starts at the lowest tab index. Controls without one count as 1 << 30 and so come
    // last; the final test leaves the focus alone when no control has an index.
    if (const auto first =
            std::min_element(description_.controls.begin(), description_.controls.end(),
                             [](const ControlDescription& a, const ControlDescription& b) {
                                 return a.tabIndex.value_or(1 << 30) < b.tabIndex.value_or(1 << 30);
                             });
        first != description_.controls.end() && first->tabIndex)
        SetFocus(control(std::string(first->name)));
}

// An empty reason takes back one given before.
void Win32Window::holdSessionEnd(const std::string& reason) {
    if (window_ == nullptr)
        return;
    if (reason.empty())
        ShutdownBlockReasonDestroy(window_);
    else
        ShutdownBlockReasonCreate(window_, wide(reason).c_str());
}

// A message can carry only a pointer, so the task moves to the heap. The lock keeps the window
// from going between the test and the posting. With no window, or a failed post, the task is
// dropped without being run, and the caller is not told.
void Win32Window::post(std::function<void()> task) {
    auto* posted = new std::function<void()>(std::move(task));
    const std::lock_guard lock(postMutex_);
    if (window_ == nullptr ||
        !PostMessageW(window_, postedTask, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

// Goes round the enabled controls in tab order, reading their state afresh at each key.
void Win32Window::moveFocus(bool backwards) {
    std::vector<const ControlDescription*> order;
    for (const ControlDescription& each : description_.controls)
        if (each.tabIndex && IsWindowEnabled(control(std::string(each.name))))
            order.push_back(&each);
    if (order.empty())
        return;
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return *a->tabIndex < *b->tabIndex; });
    const HWND focused = GetFocus();
    // If the focus is on none of these controls, it goes to the first, in either direction.
    std::size_t at = 0;
    // Both ends wrap: of three controls, forwards from 2 gives 3 % 3 = 0, and backwards from 0
    // gives (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned index from falling below
    // zero.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (control(std::string(order[i]->name)) == focused)
            at = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
    HWND next = control(std::string(order[at]->name));
    SetFocus(next);
    // A field reached by Tab has its whole text selected, so that typing replaces it.
    if (described_[next]->kind == ControlKind::TextBox)
        SendMessageW(next, EM_SETSEL, 0, -1);
}

void Win32Window::enable(const std::string& name, bool enabled) {
    const HWND target = control(name);
    // The focus is moved before the control is disabled, while it can still be seen to have it.
    if (!enabled && GetFocus() == target) {
        SetFocus(window_);
        focusWhileDisabled_ = target;
    }
    EnableWindow(target, enabled);
    // The focus comes back only if the window still holds it; if it has gone to another control
    // meanwhile, it stays there. Either way the remembered control is forgotten.
    if (enabled && focusWhileDisabled_ == target) {
        if (GetFocus() == window_)
            SetFocus(target);
        focusWhileDisabled_ = nullptr;
    }
}

// Run before translation. True makes the loop skip the message altogether, so no character message
// follows from the key; false lets it take its usual way.
bool Win32Window::preTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.wParam != VK_TAB && message.wParam != VK_ESCAPE && message.wParam != VK_RETURN))
        return false;
    // A key message goes to the control with the focus; the object is tied to the top-level window
    // above it.
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    // Only this program's own windows: the system's keep their keys.
    wchar_t type[32] = {};
    if (top == nullptr || GetClassNameW(top, type, 32) == 0 || std::wstring(type) != windowClass)
        return false;
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(top, GWLP_USERDATA));
    if (self == nullptr)
        return false;
    if (message.wParam == VK_RETURN) {
        // Enter presses the focused button, as Space does; in a field it presses nothing.
        wchar_t kind[16] = {};
        // Compared without regard to case, since the control is made as "BUTTON" and the system
        // names its class "Button".
        if (GetClassNameW(message.hwnd, kind, 16) == 0 || lstrcmpiW(kind, L"Button") != 0)
            return false;
        // The button answers with BN_CLICKED to its parent, so Enter ends in onCommand just as a
        // mouse click does.
        SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    } else if (message.wParam == VK_ESCAPE) {
        // Escape is taken even when no callback is set.
        if (self->events_.cancel)
            self->events_.cancel();
    } else {
        // A negative state means that the key is down.
        self->moveFocus(GetKeyState(VK_SHIFT) < 0);
    }
    return true;
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // The first message that carries the object. Any that come before it, such as the first
    // WM_GETMINMAXINFO, find none and go to the system's default.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == postedTask) {
        // Owned from the first, so the task is freed even if the window has no object any more; it
        // is then not run. The object is not touched after the task, which may destroy the window.
        const std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(l));
        if (self != nullptr)
            (*task)();
        return 0;
    }
    if (self == nullptr)
        return DefWindowProcW(window, message, w, l);
    // With no callback set, the window closes at once. The answer is the same whether it closed or
    // not.
    if (message == closeRequestMessage()) {
        // Answered at once; the window closes later, after its copy.
        if (!self->events_.closeRequestedByInstaller || self->events_.closeRequestedByInstaller())
            self->destroy();
        return closeRequestHeard;
    }
    // window_ is null after onGone, so the default is called with the handle from the parameter.
    if (message == WM_NCDESTROY) {
        self->onGone(window);
        return DefWindowProcW(window, message, w, l);
    }
    return self->handle(window, message, w, l);
}

// Each message the window answers has its own function; the others, and those a function
// leaves, go to the system's default.
LRESULT Win32Window::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    std::optional<LRESULT> answer;
    switch (message) {
    case WM_CREATE:
        answer = onCreate();
        break;
    case WM_GETMINMAXINFO:
        answer = onSizeLimits(*reinterpret_cast<MINMAXINFO*>(l));
        break;
    case WM_WINDOWPOSCHANGING:
        answer = onPlacing(*reinterpret_cast<WINDOWPOS*>(l));
        break;
    case WM_SYSCOMMAND:
        answer = onSystemCommand(w);
        break;
    // The system keeps no font for a plain window, so the described one is given, at the current
    // dpi.
    case WM_GETFONT:
        answer = reinterpret_cast<LRESULT>(font(description_.font));
        break;
    case WM_COMMAND:
        answer = onCommand(w, l);
        break;
    case WM_TIMER:
        answer = onTimer(w);
        break;
    case WM_CTLCOLORSTATIC:
        answer = onStaticColours(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
        break;
    case WM_ERASEBKGND:
        answer = onEraseBackground(reinterpret_cast<HDC>(w));
        break;
    case WM_SETCURSOR:
        answer = onSetCursor();
        break;
    case WM_DPICHANGED:
        answer = onDpiChanged(HIWORD(w), *reinterpret_cast<const RECT*>(l));
        break;
    case WM_CLOSE:
        answer = onClose();
        break;
    case WM_QUERYENDSESSION:
        // With no callback the default answers, and it lets the session end.
        if (events_.sessionEndAsked)
            answer = events_.sessionEndAsked() ? TRUE : FALSE;
        break;
    case WM_ENDSESSION:
        // A false w means that the end of the session was called off, and sessionEnds is not
        // called.
        if (w != FALSE && events_.sessionEnds) {
            events_.sessionEnds();
            answer = 0;
        }
        break;
    default:
        break;
    }
    return answer ? *answer : DefWindowProcW(window, message, w, l);
}

// The size laid out is the only one: neither the user, nor the window manager, nor another
// program resizes the window. Before the first layout the system's own limits hold.
std::optional<LRESULT> Win32Window::onSizeLimits(MINMAXINFO& limits) const {
    if (frame_.cx == 0)
        return std::nullopt;
    limits.ptMinTrackSize = limits.ptMaxTrackSize = limits.ptMaxSize = {frame_.cx, frame_.cy};
    // Maximised all the same by another program, the window stays where it is.
    RECT place{};
    if (GetWindowRect(window_, &place) && !IsIconic(window_))
        limits.ptMaxPosition = {place.left, place.top};
    return 0;
}

// The frame has no minimise or maximise box and no sizing border, yet the system carries out
// these commands for any window that is sent them (by a program, or by Wine for the desktop's
// window manager): the window refuses them itself.
std::optional<LRESULT> Win32Window::onSystemCommand(WPARAM command) const {
    // The system uses the low four bits itself: a double click on the caption sends 0xF032, which
    // the mask turns into SC_MAXIMIZE, 0xF030.
    switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
    case SC_MINIMIZE:
    case SC_SIZE:
        return 0;
    default:
        return std::nullopt;
    }
}

// A frameless window is not held by its size limits: its size is kept here. Minimised, the
// system's size holds.
std::optional<LRESULT> Win32Window::onPlacing(WINDOWPOS& place) const {
    if (frame_.cx != 0 && !(place.flags & SWP_NOSIZE) && !IsIconic(window_)) {
        place.cx = frame_.cx;
        place.cy = frame_.cy;
    }
    // The position was changed in place; the system's default still handles the message with the
    // new size.
    return std::nullopt;
}

// A menu choice, or a click on a button.
std::optional<LRESULT> Win32Window::onCommand(WPARAM w, LPARAM l) {
    // A menu choice has neither a control's handle nor a notification code. BN_CLICKED is 0 as
    // well, so the handle in l is what tells the two apart.
    if (l == 0 && HIWORD(w) == 0) {
        if (const auto item = menuItems_.find(LOWORD(w));
            item != menuItems_.end() && events_.menuChosen)
            events_.menuChosen(item->second);
        return 0;
    }
    if (HIWORD(w) == BN_CLICKED) {
        // Unknown handles and controls other than command buttons are passed over, yet the message
        // still counts as answered.
        if (const auto found = described_.find(reinterpret_cast<HWND>(l));
            found != described_.end() && found->second->kind == ControlKind::CommandButton &&
            events_.clicked)
            events_.clicked(std::string(found->second->name));
        return 0;
    }
    return std::nullopt;
}

// The callback is given the timer's name, not its id. The timer goes on firing until its interval
// is set to 0.
std::optional<LRESULT> Win32Window::onTimer(WPARAM id) {
    for (auto& [name, timer] : timers_)
        if (timer->id() == id && events_.timer) {
            events_.timer(name);
            return 0;
        }
    return std::nullopt;
}

// A label's colours, as described; where it has no ground of its own, the window's.
std::optional<LRESULT> Win32Window::onStaticColours(HDC context, HWND control) {
    // Text boxes that are disabled or read-only send this message too, and so are coloured here
    // like labels.
    const auto found = described_.find(control);
    if (found == described_.end())
        return std::nullopt;
    const ControlDescription& each = *found->second;
    if (each.foreground)
        SetTextColor(context, colour(*each.foreground));
    const auto ground = grounds_.find(found->first);
    if (ground != grounds_.end()) {
        // The brush fills the control and the background colour lies behind its letters; they must
        // match, or the text would stand in a patch of another colour. A control has an entry in
        // grounds_ only if it has a background, so the value is there.
        SetBkColor(context, colour(*each.background));
        return reinterpret_cast<LRESULT>(ground->second);
    }
    if (windowGround_ != nullptr) {
        SetBkColor(context, colour(*description_.background));
        return reinterpret_cast<LRESULT>(windowGround_);
    }
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    // The system owns this brush, so it is not among those the destructor deletes.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

std::optional<LRESULT> Win32Window::onEraseBackground(HDC context) {
    // Without a colour of its own, the window is erased by the default with the class's brush.
    if (windowGround_ == nullptr)
        return std::nullopt;
    RECT client;
    GetClientRect(window_, &client);
    FillRect(context, &client, windowGround_);
    return 1;
}

// The wait cursor while a copy runs.
std::optional<LRESULT> Win32Window::onSetCursor() {
    // A control passes this message to its parent first, so the wait cursor shows over the
    // controls too. TRUE stops the system from setting another.
    if (!busy_)
        return std::nullopt;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
}

// Moved to a monitor of another dpi: the twips are laid out again, where the system suggests.
std::optional<LRESULT> Win32Window::onDpiChanged(UINT dpi, const RECT& suggested) {
    // To be set before layOut, which takes the pixels, fonts and frame from it.
    dpi_ = dpi;
    layOut();
    // Only the suggested corner is used; the size is the one layOut has just computed.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// With no callback set, the window closes. The message is answered even on a refusal, because the
// system's default would destroy the window.
std::optional<LRESULT> Win32Window::onClose() {
    if (!events_.closeRequested || events_.closeRequested())
        destroy();
    return 0;
}
