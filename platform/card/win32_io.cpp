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
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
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

BOOL Win32Io::fileSystemName(const wchar_t* root, std::wstring* name) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, buffer, MAX_PATH + 1))
        return FALSE;
    *name = buffer;
    return TRUE;
}

BOOL Win32Io::renameNoReplace(HANDLE file, const std::wstring& destination) {
    const std::wstring to = systemPath(destination);
    // FILE_RENAME_INFO ends in the name, so it is allocated with room for it.
    const std::size_t size = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::copy(to.begin(), to.end(), rename->FileName);
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(size));
}

BOOL Win32Io::deleteOnClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition);
}

BOOL Win32Io::deleteFile(const wchar_t* path) {
    return ::DeleteFileW(systemPath(path).c_str());
}

BOOL Win32Io::fileSize(const wchar_t* path, ULONGLONG* size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data))
        return FALSE;
    *size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return TRUE;
}

BOOL Win32Io::replaceFile(const wchar_t* from, const wchar_t* to) {
    return ::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

std::vector<std::wstring> Win32Io::listFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileW(systemPath(folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

void Win32Io::sleep(DWORD milliseconds) {
    ::Sleep(milliseconds);
}
