#pragma once

#include "platform/card/card_access.h"
#include "platform/card/win32_io.h"

#include <deque>
#include <string>

// A handle closed when it goes; its close is asked for where the result matters.
class Handle {
public:
    Handle(Win32Io& io, HANDLE handle) : io_(io), handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle);
    BOOL close();

private:
    Win32Io& io_;
    HANDLE handle_;
};

// The card as Windows reaches it: the drive-letter path goes to the system as it is typed, and
// the temporary is open without sharing and past the system's cache until it is published.
class Win32CardAccess : public CardAccess {
public:
    explicit Win32CardAccess(Win32Io& io);

    std::uint64_t openSource(const std::string& source) override;
    std::size_t readSource(char* buffer, std::size_t size) override;
    SourceLook lookAtSourceAgain() override;
    void rewindSource() override;

    void openCameraFolder(const DrivePath& folder) override;
    CardFileSystem fileSystem() override;
    std::vector<std::string> names() override;
    bool exists(const std::string& name) override;
    std::optional<std::uint64_t> freeSpace() override;

    std::unique_ptr<AbandonedHold> holdAbandoned(const std::string& name) override;
    bool isEmptyFile(const std::string& name) override;
    bool readsWhole(const std::string& name) override;
    void finishAbandoned(const std::string& from, const std::string& to) override;
    void removeAbandoned(const std::string& name) override;

    void createTemporary(const std::string& name) override;
    void write(char* buffer, std::size_t size, std::uint64_t offset) override;
    void finishWriting(std::uint64_t size) override;
    CardReadBack readBack(CopyProgress& progress, std::uint64_t size) override;
    ExclusivePublication publishExclusively(const std::string& photo) override;
    bool tryLockFolder() override;
    void stepUnderLock() override;
    std::optional<std::uint64_t> lockHolderSteps() override;
    void pause(std::chrono::milliseconds time) override;
    void renameTemporary(const std::string& photo) override;
    void discardTemporary() noexcept override;
    std::optional<std::string> confirm() override;

private:
    // Throws DriveNotFound where the letter names no drive, NotInserted where its reader is
    // empty.
    void requireDrive(char letter);
    // The camera folder's handle.
    HANDLE folder() const { return folders_.back().get(); }
    // A name in the camera folder, opened as itself (a link is not followed); INVALID_HANDLE_VALUE
    // with GetLastError set where it cannot be.
    HANDLE openInFolder(const std::string& name, DWORD access, DWORD share, DWORD options);
    bool isPlainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info = nullptr);

    Win32Io& io_;
    Handle input_, output_;
    BY_HANDLE_FILE_INFORMATION sourceInfo_{};
    FILE_BASIC_INFO sourceTimes_{};
    // The drive's root and each folder down to the camera folder, held open, so that none of
    // them can be renamed, removed or replaced by a junction until the copy ends.
    std::deque<Handle> folders_;
    // "F:\DCIM\100KKC24", for the free space alone.
    std::wstring folderPath_;
};
