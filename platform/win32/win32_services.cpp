/*
 * Puts the program's messages, questions, file picking and ending on Win32 calls. The message
 * boxes share one helper that finds their owner, and choose is built on ask, so a choice is a run
 * of yes/no boxes. The Open dialog takes the same owner, remembers the folder of a picked file and
 * hands the path to its own choose. Ending either posts a quit to the message loop or stops the
 * process outright.
 */
#include "platform/win32/win32_services.h"

#include "platform/text/text_conversion.h"
#include "platform/win32/win32_window.h"

// The dialog headers want the system's types first.
#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>
#include <vector>

namespace {

int box(const std::string& text, UINT kind) {
    const std::wstring title = widen(std::string(ApplicationTitle));
    // Owned by the main window, so that it stays above it and shows its icon; with none yet, it
    // holds the whole program.
    const HWND owner = Win32Window::mainWindow();
    return MessageBoxW(owner, widen(text).c_str(), title.c_str(),
                       kind | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
}

std::wstring picturesFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    // A folder that is known but not on the disk gives an empty result, which leaves the start to
    // the dialog.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path)) &&
        GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        folder = path;
    // To be freed even when the call failed; null is accepted.
    CoTaskMemFree(path);
    return folder;
}

BOOL CALLBACK hideWindow(HWND window, LPARAM) {
    ShowWindow(window, SW_HIDE);
    return TRUE;
}

} // namespace

void Win32MessageBox::show(const std::string& text) {
    box(text, MB_OK);
}

void Win32MessageBox::showError(const std::string& text) {
    box(text, MB_OK | MB_ICONERROR);
}

void Win32MessageBox::showWarning(const std::string& text) {
    box(text, MB_OK | MB_ICONWARNING);
}

bool Win32MessageBox::ask(const std::string& question) {
    return box(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

std::optional<int> Win32MessageBox::choose(const std::string& question,
                                           const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (ask(question + "\n\n" + items[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

void Win32CommonDialog::ShowOpen() {
    // Room for the longest path the system takes.
    std::vector<wchar_t> chosen(32768, L'\0');
    const std::wstring start = lastFolder_.empty() ? picturesFolder() : lastFolder_;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Win32Window::mainWindow();
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return;
    const std::wstring path(chosen.data());
    // nFileOffset is where the file name begins: for C:\a\b.png it is 5, and the first 4
    // characters, C:\a, are kept.
    lastFolder_ = path.substr(0, dialog.nFileOffset > 0 ? dialog.nFileOffset - 1 : 0);
    choose(narrow(path));
}

void Win32ProgramEnd::end() {
    EnumThreadWindows(GetCurrentThreadId(), hideWindow, 0);
    PostQuitMessage(0);
}

// No destructor or exit handler runs.
void Win32ProgramEnd::endNow() {
    TerminateProcess(GetCurrentProcess(), 0);
}
