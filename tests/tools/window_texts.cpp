// Prints what the visible top-level windows of the desktop show, for a test to read them: per
// window its title, then each visible control's class, state, screen box and text, one a line
// in UTF-8, tab-separated:
//   window  <title>
//   control <class>  <checked|unchecked|->  <left> <top> <right> <bottom>  <text>  <width>
// (the box as far as the window shows it)
// where width is what the text takes on one line in the control's own font, in pixels ("-" when
// the font cannot be had).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

const char* checkState(HWND control, const std::wstring& type) {
    if (lstrcmpiW(type.c_str(), L"Button") != 0)
        return "-";
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    if (style != BS_CHECKBOX && style != BS_AUTOCHECKBOX && style != BS_RADIOBUTTON &&
        style != BS_AUTORADIOBUTTON)
        return "-";
    return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked";
}

BOOL CALLBACK printControl(HWND control, LPARAM) {
    if (!IsWindowVisible(control))
        return TRUE;
    const std::wstring type = classOf(control);
    // What shows of the box: the window clips a control that reaches past its edge.
    RECT box, client;
    GetWindowRect(control, &box);
    const HWND top = GetAncestor(control, GA_ROOT);
    GetClientRect(top, &client);
    MapWindowPoints(top, nullptr, reinterpret_cast<POINT*>(&client), 2);
    IntersectRect(&box, &box, &client);
    const std::wstring text = textOf(control);
    std::printf("control\t%s\t%s\t%ld %ld %ld %ld\t%s\n", utf8(type).c_str(),
                checkState(control, type), box.left, box.top, box.right, box.bottom,
                utf8(text).c_str());
    return TRUE;
}

BOOL CALLBACK printWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window))
        return TRUE;
    std::printf("window\t%s\n", utf8(textOf(window)).c_str());
    EnumChildWindows(window, printControl, 0);
    return TRUE;
}

} // namespace

int main() {
    EnumWindows(printWindow, 0);
    return 0;
}
