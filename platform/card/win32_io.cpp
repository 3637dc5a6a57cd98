/*
 * Passes the card copy's file operations on to Windows, keeping no state between calls. Files are
 * reached in two ways: by path, after systemPath has put a long one into a form the system takes,
 * or by a name within an open folder's handle, through the NT calls in openIn and renameIn. Those
 * calls return a status, which succeeded turns into a last-error code, so callers read
 * GetLastError whichever way they came.
 */
#include "platform/card/win32_io.h"

#include <algorithm>

namespace {

// Past MAX_PATH the system takes a path only in its extended form, which it no longer
// normalises: so the full path first, then the prefix.
std::wstring systemPath(const std::wstring& path) {
    constexpr std::size_t roomForAName = 12;
    if (path.size() + roomForAName < MAX_PATH || path.starts_with(L"\\\\?\\") ||
        path.starts_with(L"\\\\.\\"))
        return path;
    // Given no buffer, the call returns the length with the terminating null; the second call
    // returns it without, so the resize drops the null. For C:\a that is 5, then 4.
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
    // A share such as \\server\photos becomes \\?\UNC\server\photos: its two leading backslashes
    // give way to the prefix.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace

HANDLE Win32Io::createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags) {
    return ::CreateFileW(systemPath(path).c_str(), access, share, nullptr, disposition, flags,
                         nullptr);
}

BOOL Win32Io::readFile(HANDLE file, void* buffer, DWORD size, DWORD* read) {
    return ::ReadFile(file, buffer, size, read, nullptr);
}

BOOL Win32Io::writeFile(HANDLE file, const void* buffer, DWORD size, DWORD* written) {
    return ::WriteFile(file, buffer, size, written, nullptr);
}

BOOL Win32Io::flushFileBuffers(HANDLE file) {
    return ::FlushFileBuffers(file);
}

BOOL Win32Io::rewind(HANDLE file) {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
}

DWORD Win32Io::fileType(HANDLE file) {
    return ::GetFileType(file);
}

BOOL Win32Io::fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    return ::GetFileInformationByHandle(file, information);
}

BOOL Win32Io::basicInformation(HANDLE file, FILE_BASIC_INFO* information) {
    return ::GetFileInformationByHandleEx(file, FileBasicInfo, information, sizeof *information);
}

BOOL Win32Io::setLastWriteTime(HANDLE file, const FILETIME& time) {
    return ::SetFileTime(file, nullptr, nullptr, &time);
}

// Sets the length outright instead of cutting at the file pointer, which on an uncached handle may
// stand only at sector boundaries.
BOOL Win32Io::setEndOfFile(HANDLE file, ULONGLONG size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

BOOL Win32Io::closeHandle(HANDLE file) {
    return ::CloseHandle(file);
}

DWORD Win32Io::fileAttributes(const wchar_t* path) {
    return ::GetFileAttributesW(systemPath(path).c_str());
}

BOOL Win32Io::freeSpace(const wchar_t* folder, ULARGE_INTEGER* available) {
    return ::GetDiskFreeSpaceExW(systemPath(folder).c_str(), available, nullptr, nullptr);
}

BOOL Win32Io::fileSystemName(HANDLE file, std::wstring* name) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, buffer,
                                         MAX_PATH + 1))
        return FALSE;
    *name = buffer;
    return TRUE;
}

namespace {

// The system's calls below kernel32 report an NTSTATUS; the card copy reads GetLastError.
bool succeeded(NTSTATUS status) {
    // Negative values are warnings and errors; zero and above are success and informational codes.
    if (status >= 0)
        return true;
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
}

} // namespace

// FILE_OPEN_REPARSE_POINT opens a link itself, so callers see its reparse attribute and can turn
// it away. FILE_READ_ATTRIBUTES is added so that a handle opened for DELETE alone can still be
// asked what it is; the synchronous option requires SYNCHRONIZE.
HANDLE Win32Io::openIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                       DWORD disposition, DWORD options) {
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    // Lengths here count bytes, not characters: IMG.JPG gives 14.
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE file = INVALID_HANDLE_VALUE;
    // Synchronous, as CreateFileW's handles are, so that reads and writes keep their place.
    const NTSTATUS result = ::NtCreateFile(
        &file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
        FILE_ATTRIBUTE_NORMAL, share, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return succeeded(result) ? file : INVALID_HANDLE_VALUE;
}

// NtSetInformationFile itself: kernel32's FileRenameInfo makes a full path of a relative name
// (and so refuses one with a root under Wine).
BOOL Win32Io::renameIn(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
    // The record ends in the name, so it is allocated with room for it.
    const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // Without replacement a taken name makes the call fail, which publishExclusively reports as
    // NameTaken.
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    IO_STATUS_BLOCK status{};
    return succeeded(::NtSetInformationFile(file, &status, rename, static_cast<ULONG>(size),
                                            FileRenameInformation));
}

// Needs a handle opened with DELETE access. The file goes only when its handles are closed, so
// discardTemporary closes its own straight after.
BOOL Win32Io::deleteOnClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition);
}

std::vector<std::wstring> Win32Io::listFolder(HANDLE folder) {
    std::vector<std::wstring> names;
    // Entries are 8-byte aligned records; the buffer's own alignment is more than that.
    std::vector<unsigned char> buffer(64 * 1024);
    // The restart class begins the listing anew, whatever was read through this handle before;
    // later calls carry on from there until one returns FALSE, as happens when the entries run
    // out.
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
         ::GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size()));
         kind = FileIdBothDirectoryInfo) {
        for (std::size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(&buffer[offset]);
            // The name has no terminating null, and its length is in bytes.
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                names.push_back(name);
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
    }
    return names;
}

// Wine's ntdll exports wine_get_version and Windows' own does not. readBack returns this answer
// beside its digest, since matching bytes served from memory prove nothing about the card.
bool Win32Io::uncachedReadsReachTheDevice() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

void Win32Io::sleep(DWORD milliseconds) {
    ::Sleep(milliseconds);
}
