#pragma once

#include "platform/card/card_access.h"
#include "platform/card/drive_path.h"
#include "platform/card/posix_io.h"
#include "platform/card/posix_read_back.h"

#include <filesystem>
#include <memory>

// A descriptor closed when it goes; its close is asked for where the result matters.
class FileDescriptor {
public:
    FileDescriptor(PosixIo& io, int fd) : io_(io), fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    int release();
    void reset(int fd);
    // Some file systems report a written file's errors only here.
    int close();

private:
    PosixIo& io_;
    int fd_;
};

// The card as a POSIX system reaches it: drive letters are links in a table, folders are
// walked without following links, and a temporary is held by an flock of its own.
class PosixCardAccess : public CardAccess {
public:
    PosixCardAccess(const DriveTable& drives, PosixIo& io);

    std::uint64_t openSource(const std::string& source) override;
    std::size_t readSource(char* buffer, std::size_t size) override;
    SourceLook lookAtSourceAgain() override;
    void rewindSource() override;

    void openCameraFolder(const DrivePath& folder) override;
    CardFileSystem fileSystem() override { return fileSystem_; }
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
    std::filesystem::path resolve(const DrivePath& path) const;
    int openChildFolder(int parent, std::string& name);
    void learnFileSystem();
    bool flushDriverDevice();
    void openTemporary(const std::string& name);
    void fillSlotsAhead();
    void removeFillers() noexcept;
    long deviceCachedPages();
    CardFailed failure(int error) const;
    bool cardGone() const;

    const DriveTable& drives_;
    PosixIo& io_;
    FileDescriptor input_, folder_, writer_, holder_, reader_, device_;
    struct stat sourceInfo_ {};
    std::filesystem::path folderPath_;
    std::string temporary_;
    bool publishesUnderLock_ = false;
    bool holdsFolderLock_ = false;
    std::uint64_t stepsUnderLock_ = 0;
    bool readWhileWriting_ = true;
    bool flushesStopAtDriver_ = false;
    CardFileSystem fileSystem_;
    // Empty files that hold the slots ahead of the temporary's entry, each with its lock.
    std::vector<std::pair<std::string, std::unique_ptr<FileDescriptor>>> fillers_;
    // Reads through the descriptors above, so it goes before them.
    std::unique_ptr<PosixReadBack> readBack_;
};
