// The Win32 windows as their fonts draw them and as the system makes and ends them, under Wine
// with the Japanese font of the tests.
#include "main_window/form1_description.h"
#include "main_window/live_transfer.h"
#include "platform/text/text_conversion.h"
#include "platform/win32/win32_window.h"
#include "splash/form2_description.h"
#include "splash/win32/form2_win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// Measured with the status line's own font, against its own box.
TEST(Win32MainWindow, TheLongestProgressFitsTheStatusLine) {
    Win32Window window(Form1Description(), {});
    const HWND label = window.control("Label3");
    RECT box{};
    ASSERT_TRUE(GetClientRect(label, &box));
    const HDC context = GetDC(label);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    const HGDIOBJ before = SelectObject(context, font);
    constexpr std::uint64_t megabyte = 1000 * 1000;
    for (const auto& [done, total] : {std::pair{9999 * megabyte, 9999 * megabyte},
                                      std::pair{999000 * megabyte, 999000 * megabyte}}) {
        for (const auto phase : {CopyProgress::Phase::Writing, CopyProgress::Phase::Verifying}) {
            const std::string text = progressText(phase, done, total);
            const std::wstring wide = widen(text);
            SIZE size{};
            ASSERT_TRUE(
                GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &size));
            EXPECT_LE(size.cx, box.right - box.left) << text;
        }
    }
    // The measure can tell: the wording that named the photo did not fit.
    const std::wstring named = widen("KC123413.JPG を保存しています… 100%（9999 / 9999 MB）");
    SIZE namedSize{};
    GetTextExtentPoint32W(context, named.c_str(), static_cast<int>(named.size()), &namedSize);
    EXPECT_GT(namedSize.cx, box.right - box.left);
    SelectObject(context, before);
    ReleaseDC(label, context);
}

// What the window answers is its own from the first message on: by the time the system's
// creation returns, the window has its size, menu, controls and font, and holds its size.
struct Creation {
    HWND window = nullptr;
    bool created = false;
    SIZE client{};
    int controls = 0;
    bool menu = false;
    MINMAXINFO limits{};
    HFONT font = nullptr;
};
Creation* watched = nullptr;
HHOOK creationHook = nullptr;
HHOOK answerHook = nullptr;

LRESULT CALLBACK onCreation(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_CREATEWND && watched != nullptr && watched->window == nullptr &&
        reinterpret_cast<CBT_CREATEWNDW*>(l)->lpcs->hwndParent == nullptr)
        watched->window = reinterpret_cast<HWND>(w);
    return CallNextHookEx(creationHook, code, w, l);
}

BOOL CALLBACK countControl(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// What the window has and answers once it has handled WM_CREATE.
LRESULT CALLBACK onAnswer(int code, WPARAM w, LPARAM l) {
    const auto& sent = *reinterpret_cast<const CWPRETSTRUCT*>(l);
    if (code == HC_ACTION && watched != nullptr && sent.hwnd == watched->window &&
        sent.message == WM_CREATE) {
        watched->created = true;
        RECT client{};
        GetClientRect(sent.hwnd, &client);
        watched->client = {client.right - client.left, client.bottom - client.top};
        EnumChildWindows(sent.hwnd, countControl, reinterpret_cast<LPARAM>(&watched->controls));
        watched->menu = GetMenu(sent.hwnd) != nullptr;
        SendMessageW(sent.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&watched->limits));
        watched->font = reinterpret_cast<HFONT>(SendMessageW(sent.hwnd, WM_GETFONT, 0, 0));
    }
    return CallNextHookEx(answerHook, code, w, l);
}

struct DescribedWindow {
    const char* name;
    const WindowDescription& description;
};

const DescribedWindow bothWindows[] = {{"Form1", Form1Description()},
                                       {"Form2", Form2Description()}};

SIZE outerSize(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

TEST(Win32Window, IsWholeWhenTheSystemHasCreatedIt) {
    for (const auto& [name, description] : bothWindows) {
        SCOPED_TRACE(name);
        Creation seen;
        watched = &seen;
        creationHook = SetWindowsHookExW(WH_CBT, onCreation, nullptr, GetCurrentThreadId());
        answerHook = SetWindowsHookExW(WH_CALLWNDPROCRET, onAnswer, nullptr, GetCurrentThreadId());
        ASSERT_NE(creationHook, nullptr);
        ASSERT_NE(answerHook, nullptr);
        Win32Window window(description, {});
        UnhookWindowsHookEx(answerHook);
        UnhookWindowsHookEx(creationHook);
        watched = nullptr;

        ASSERT_EQ(seen.window, window.handle());
        ASSERT_TRUE(seen.created);
        const int dpi = static_cast<int>(GetDpiForWindow(window.handle()));
        EXPECT_EQ(seen.client.cx, MulDiv(description.clientWidth, dpi, 1440));
        EXPECT_EQ(seen.client.cy, MulDiv(description.clientHeight, dpi, 1440));
        EXPECT_EQ(seen.controls, static_cast<int>(description.controls.size()));
        EXPECT_EQ(seen.menu, !description.menus.empty());
        const SIZE frame = outerSize(window.handle());
        EXPECT_EQ(seen.limits.ptMinTrackSize.x, frame.cx);
        EXPECT_EQ(seen.limits.ptMinTrackSize.y, frame.cy);
        EXPECT_EQ(seen.limits.ptMaxTrackSize.x, frame.cx);
        EXPECT_EQ(seen.limits.ptMaxTrackSize.y, frame.cy);
        ASSERT_NE(seen.font, nullptr);
        LOGFONTW font{};
        ASSERT_NE(GetObjectW(seen.font, sizeof font, &font), 0);
        EXPECT_EQ(std::wstring(font.lfFaceName), widen(std::string(description.font.face)));
    }
}

TEST(Win32Window, KeepsItsSizeWhateverAsksForAnother) {
    for (const auto& [name, description] : bothWindows) {
        SCOPED_TRACE(name);
        Win32Window window(description, {});
        const SIZE fixed = outerSize(window.handle());
        SetWindowPos(window.handle(), nullptr, 0, 0, fixed.cx * 2, fixed.cy + 50,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(outerSize(window.handle()).cx, fixed.cx);
        EXPECT_EQ(outerSize(window.handle()).cy, fixed.cy);
        MoveWindow(window.handle(), 10, 10, fixed.cx / 2, fixed.cy / 2, FALSE);
        EXPECT_EQ(outerSize(window.handle()).cx, fixed.cx);
        EXPECT_EQ(outerSize(window.handle()).cy, fixed.cy);
    }
}

RECT placeOf(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    return place;
}

bool samePlace(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A fixed dialog frame: a title bar with the system menu and close box alone. The commands of
// the boxes it lacks, which the system carries out for any window sent them, leave it where and
// as it is; a program that maximises it all the same moves it nowhere.
TEST(Win32MainWindow, HasAFixedDialogFrameThatCannotBeMaximisedMinimisedOrSized) {
    Win32Window window(Form1Description(), {});
    const HWND handle = window.handle();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0U);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
    EXPECT_NE(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
    window.showCentred();
    const RECT shown = placeOf(handle);
    for (const int command : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE}) {
        SCOPED_TRACE(command);
        SendMessageW(handle, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
        EXPECT_FALSE(IsZoomed(handle));
        EXPECT_FALSE(IsIconic(handle));
        EXPECT_TRUE(samePlace(placeOf(handle), shown));
    }
    ShowWindow(handle, SW_MAXIMIZE);
    EXPECT_TRUE(samePlace(placeOf(handle), shown));
}

// The session's question and its end reach the window's events, as the system sends them.
TEST(Win32Window, PassesTheEndOfTheSessionOn) {
    for (const bool mayEnd : {true, false}) {
        SCOPED_TRACE(mayEnd ? "may end" : "may not end");
        int ends = 0;
        Win32Window window(Form1Description(), {.sessionEndAsked = [&] { return mayEnd; },
                                                .sessionEnds = [&] { ++ends; }});
        EXPECT_EQ(SendMessageW(window.handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
                  mayEnd ? TRUE : FALSE);
        // Another program refused: the session goes on.
        SendMessageW(window.handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        EXPECT_EQ(ends, 0);
        SendMessageW(window.handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        EXPECT_EQ(ends, 1);
    }
}

BOOL CALLBACK takeSplash(HWND window, LPARAM found) {
    wchar_t title[16] = {};
    GetWindowTextW(window, title, 16);
    if (std::wstring(title) != L"Form2")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

bool quitPosted() {
    MSG quit;
    return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// Closed before its tick, the splash is the program's only window: the program ends with it,
// and no main window follows. Its tick hands over and the program goes on.
TEST(Win32Splash, EndsTheProgramWhenClosedBeforeItsTick) {
    int shown = 0;
    {
        Form2Win32 splash([&] { ++shown; });
        HWND window = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), takeSplash, reinterpret_cast<LPARAM>(&window));
        ASSERT_NE(window, nullptr);
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(quitPosted());
        EXPECT_EQ(shown, 0);
    }
    {
        Form2Win32 splash([&] { ++shown; });
        MSG message;
        while (shown == 0 && GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(quitPosted());
    }
}

void runPostedMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// However the window goes, it says so once, and what was posted to it and never ran is freed,
// as is what is posted later.
TEST(Win32Window, LetsGoOfItsTasksWhenItGoes) {
    const std::pair<const char*, std::function<void(Win32Window&)>> ends[] = {
        {"destroyed by its owner", [](Win32Window& window) { window.destroy(); }},
        {"destroyed by the system", [](Win32Window& window) { DestroyWindow(window.handle()); }},
    };
    for (const auto& [how, end] : ends) {
        SCOPED_TRACE(how);
        int destroyed = 0;
        bool ran = false;
        const auto held = std::make_shared<int>(0);
        {
            Win32Window window(Form1Description(), {.destroyed = [&] { ++destroyed; }});
            window.post([&ran, held] { ran = true; });
            end(window);
            EXPECT_EQ(destroyed, 1);
            EXPECT_EQ(window.handle(), nullptr);
            window.post([&ran, held] { ran = true; });
            runPostedMessages();
            EXPECT_FALSE(ran);
            EXPECT_EQ(held.use_count(), 1);
        }
        EXPECT_EQ(destroyed, 1);
    }
}

} // namespace
