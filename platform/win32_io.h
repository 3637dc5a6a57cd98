#pragma once

#include <string>
#include <vector>
#include <windows.h>

// The Windows calls the card copy makes, one virtual each, so tests can make any of them fail.
// Each returns what the call returns; a failure leaves GetLastError set.
class Win32Io {
public:
    virtual ~Win32Io() = default;

    virtual HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition);
    virtual BOOL readFile(HANDLE file, void* buffer, DWORD size, DWORD* read);
    virtual BOOL writeFile(HANDLE file, const void* buffer, DWORD size, DWORD* written);
    virtual BOOL flushFileBuffers(HANDLE file);
    virtual DWORD fileType(HANDLE file);
    virtual BOOL fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
    virtual BOOL setLastWriteTime(HANDLE file, const FILETIME& time);
    virtual BOOL closeHandle(HANDLE file);
    virtual DWORD fileAttributes(const wchar_t* path);
    virtual BOOL freeSpace(const wchar_t* folder, ULARGE_INTEGER* available);
    // Never replaces an existing file.
    virtual BOOL moveFileNoReplace(const wchar_t* from, const wchar_t* to);
    virtual BOOL deleteFile(const wchar_t* path);
    // Names in a folder; empty when it cannot be read.
    virtual std::vector<std::wstring> listFolder(const std::wstring& folder);
};
