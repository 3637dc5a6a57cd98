#pragma once

#include <string>
#include <vector>
#include <windows.h>

// The Windows calls the card copy makes, one virtual each, so tests can make any of them fail.
// Each returns what the call returns; a failure leaves GetLastError set.
class Win32Io {
public:
    virtual ~Win32Io() = default;

    // flags: FILE_ATTRIBUTE_NORMAL, or with FILE_FLAG_NO_BUFFERING, whose reads and writes
    // must then be whole sectors from sector-aligned memory.
    virtual HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                              DWORD flags);
    virtual BOOL readFile(HANDLE file, void* buffer, DWORD size, DWORD* read);
    virtual BOOL writeFile(HANDLE file, const void* buffer, DWORD size, DWORD* written);
    virtual BOOL flushFileBuffers(HANDLE file);
    virtual BOOL rewind(HANDLE file);
    virtual DWORD fileType(HANDLE file);
    virtual BOOL fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
    // Its change time, which BY_HANDLE_FILE_INFORMATION lacks.
    virtual BOOL basicInformation(HANDLE file, FILE_BASIC_INFO* information);
    virtual BOOL setLastWriteTime(HANDLE file, const FILETIME& time);
    virtual BOOL setEndOfFile(HANDLE file, ULONGLONG size);
    virtual BOOL closeHandle(HANDLE file);
    virtual DWORD fileAttributes(const wchar_t* path);
    virtual BOOL freeSpace(const wchar_t* folder, ULARGE_INTEGER* available);
    // The name of the file system of the volume whose root this is ("FAT32", "exFAT", "NTFS").
    virtual BOOL fileSystemName(const wchar_t* root, std::wstring* name);
    // Renames the open file, never over an existing one; the handle needs DELETE access.
    virtual BOOL renameNoReplace(HANDLE file, const std::wstring& to);
    // Removes the open file when its handle is closed; the handle needs DELETE access.
    virtual BOOL deleteOnClose(HANDLE file);
    virtual BOOL deleteFile(const wchar_t* path);
    // The size of a file by its path.
    virtual BOOL fileSize(const wchar_t* path, ULONGLONG* size);
    // Moves a file over another (MoveFileExW with MOVEFILE_REPLACE_EXISTING): only for
    // finishing what a killed transfer left, never for a photo.
    virtual BOOL replaceFile(const wchar_t* from, const wchar_t* to);
    // Names in a folder; empty when it cannot be read.
    virtual std::vector<std::wstring> listFolder(const std::wstring& folder);
    // The pause between two tries.
    virtual void sleep(DWORD milliseconds);
};
