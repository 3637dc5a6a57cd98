#include "platform/card/win32_io.h"

#include <algorithm>

HANDLE Win32Io::createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition) {
    return ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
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

BOOL Win32Io::closeHandle(HANDLE file) {
    return ::CloseHandle(file);
}

DWORD Win32Io::fileAttributes(const wchar_t* path) {
    return ::GetFileAttributesW(path);
}

BOOL Win32Io::freeSpace(const wchar_t* folder, ULARGE_INTEGER* available) {
    return ::GetDiskFreeSpaceExW(folder, available, nullptr, nullptr);
}

BOOL Win32Io::renameNoReplace(HANDLE file, const std::wstring& to) {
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
    return ::DeleteFileW(path);
}

std::vector<std::wstring> Win32Io::listFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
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
