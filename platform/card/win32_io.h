#pragma once

#include <string>
#include <vector>
#include <windows.h>
// After windows.h: NtCreateFile's dispositions and options.
#include <winternl.h>

// The Windows calls the card copy makes, one virtual each, so tests can make any of them fail.
// Each returns what the call returns; a failure leaves GetLastError set.
class Win32Io {
public:
    virtual ~Win32Io() = default;

    // flags: FILE_ATTRIBUTE_NORMAL for a file, FILE_FLAG_BACKUP_SEMANTICS for a folder.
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
    // The name of the file system the open file is on ("FAT32", "exFAT", "NTFS").
    virtual BOOL fileSystemName(HANDLE file, std::wstring* name);
    // Opens a name within an open folder (NtCreateFile with the folder as its root), a
    // junction or link itself rather than where it leads. disposition: FILE_OPEN or
    // FILE_CREATE; options: NtCreateFile's, such as FILE_NON_DIRECTORY_FILE or
    // FILE_NO_INTERMEDIATE_BUFFERING, whose reads and writes must then be whole sectors.
    virtual HANDLE openIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                          DWORD disposition, DWORD options);
    // Renames the open file to a name within an open folder; without replace, never over an
    // existing one. The handle needs DELETE access.
    virtual BOOL renameIn(HANDLE file, HANDLE folder, const std::wstring& name, bool replace);
    // Removes the open file when its handle is closed; the handle needs DELETE access.
    virtual BOOL deleteOnClose(HANDLE file);
    // Names in an open folder; empty when it cannot be read.
    virtual std::vector<std::wstring> listFolder(HANDLE folder);
    // Whether reads past the system's cache (FILE_FLAG_NO_BUFFERING) come from the device.
    // Wine opens its files without O_DIRECT whatever the flag says: there they come from the
    // cache of the system below it.
    virtual bool uncachedReadsReachTheDevice();
    // The pause between two tries.
    virtual void sleep(DWORD milliseconds);
};
