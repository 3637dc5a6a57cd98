// The Win32 main window as its fonts draw it, under Wine with the Japanese font of the tests.
#include "main_window/form1_description.h"
#include "main_window/live_transfer.h"
#include "platform/text/text_conversion.h"
#include "platform/win32/win32_window.h"

#include <gtest/gtest.h>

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

} // namespace
