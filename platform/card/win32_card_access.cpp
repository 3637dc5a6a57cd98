#include "platform/card/win32_card_access.h"

#include "platform/card/chunk_buffer.h"
#include "platform/card/stream_hash.h"
#include "platform/card/system_error_text.h"
#include "platform/card/win32_failures.h"
#include "platform/text/text_conversion.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr DWORD chunkSize = ChunkBuffer::size;
constexpr DWORD sectorSize = ChunkBuffer::sectorSize;

// A virus scanner or a thumbnailer that opens a new file holds it for a moment.
constexpr int publishAttempts = 20;
constexpr DWORD publishRetryMilliseconds = 50;
// The largest file FAT can hold: its sizes are 32 bits.
constexpr ULONGLONG fatFileLimit = (ULONGLONG{1} << 32) - 1;

ULONGLONG sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

bool sameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Nothing to hold: a temporary still being written is open without sharing, and so cannot be
// removed or replaced.
class NoHold : public AbandonedHold {};

} // namespace

void Handle::reset(HANDLE handle) {
    close();
    handle_ = handle;
}

BOOL Handle::close() {
    const BOOL result = valid() ? io_.closeHandle(handle_) : TRUE;
    handle_ = INVALID_HANDLE_VALUE;
    return result;
}

// Each folder is held without FILE_SHARE_DELETE: no other program can rename or remove it, or put
// a junction in its place, while the copy runs. (Wine finds a name within a folder's handle by
// the folder's path: there only this keeps the walk true.)
constexpr DWORD folderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
constexpr DWORD folderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD anySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Win32CardAccess::Win32CardAccess(Win32Io& io)
    : io_(io), input_(io, INVALID_HANDLE_VALUE), output_(io, INVALID_HANDLE_VALUE) {}

std::uint64_t Win32CardAccess::openSource(const std::string& source) {
    if (source.empty())
        throw CardFailed(CardFault::NotFound);
    const std::wstring path = widen(source);
    const DWORD attributes = io_.fileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A file on a drive that is not there is told as the drive, as the card's drive is.
        if (startsWithDriveLetter(source)) {
            try {
                requireDrive(source[0]);
            } catch (const CardFailed& failure) {
                // A reader without its card has no file, as on Linux its empty mount point.
                if (failure.fault != CardFault::NotInserted)
                    throw;
            }
        }
        throw win32SourceFailure(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw CardFailed(CardFault::NotAFile);
    input_.reset(io_.createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!input_.valid())
        throw win32SourceFailure(::GetLastError());
    if (io_.fileType(input_.get()) != FILE_TYPE_DISK)
        throw CardFailed(CardFault::NotAFile);
    if (!io_.fileInformation(input_.get(), &sourceInfo_) ||
        !io_.basicInformation(input_.get(), &sourceTimes_))
        throw win32SourceFailure(::GetLastError());
    return sizeOf(sourceInfo_);
}

std::size_t Win32CardAccess::readSource(char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!io_.readFile(input_.get(), buffer, static_cast<DWORD>(size), &got))
        throw CardFailed(CardFault::Other, windowsErrorText(::GetLastError()));
    return got;
}

SourceLook Win32CardAccess::lookAtSourceAgain() {
    BY_HANDLE_FILE_INFORMATION now{};
    FILE_BASIC_INFO nowTimes{};
    if (!io_.fileInformation(input_.get(), &now) || !io_.basicInformation(input_.get(), &nowTimes))
        throw CardFailed(CardFault::Other, windowsErrorText(::GetLastError()));
    return {sizeOf(now), sameTime(now.ftLastWriteTime, sourceInfo_.ftLastWriteTime) &&
                             nowTimes.ChangeTime.QuadPart == sourceTimes_.ChangeTime.QuadPart};
}

void Win32CardAccess::rewindSource() {
    if (!io_.rewind(input_.get()))
        throw CardFailed(CardFault::Other, windowsErrorText(::GetLastError()));
}

// Walked by handle, as the POSIX layer walks by descriptor: each folder is opened within the one
// above it, as itself rather than where a junction or link leads (which may be off the card),
// checked, and held; everything in the camera folder is then named relative to its handle.
void Win32CardAccess::openCameraFolder(const DrivePath& folder) {
    const std::string drive = std::string(1, folder.letter) + ":";
    std::string path = drive;
    for (const std::string& name : folder.components)
        path += "\\" + name;
    folderPath_ = widen(path);
    folders_.clear();
    // The letter is the system's to resolve, also where it stands for a folder (subst).
    folders_.emplace_back(io_, io_.createFile(widen(drive + "\\").c_str(), folderAccess, anySharing,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    if (!folders_.back().valid()) {
        CardFailed missing(isEmptyReader(::GetLastError()) ? CardFault::NotInserted
                                                           : CardFault::DriveNotFound);
        missing.letter = folder.letter;
        throw missing;
    }
    const std::size_t last = folder.components.empty() ? 0 : folder.components.size() - 1;
    for (std::size_t depth = 0; depth < folder.components.size(); ++depth) {
        const HANDLE child =
            io_.openIn(this->folder(), widen(folder.components[depth]), folderAccess, folderSharing,
                       FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT);
        CardFailed failure(CardFault::FolderMissing);
        failure.folderDepth = depth;
        if (child == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            failure.folderDepth = last;
            if (error == ERROR_FILENAME_EXCED_RANGE)
                failure.fault = CardFault::NameTooLong;
            else if (isCardGone(error))
                failure.fault = CardFault::Gone;
            else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                failure = win32CardFailure(error);
            throw failure;
        }
        folders_.emplace_back(io_, child);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!io_.fileInformation(child, &info))
            throw win32CardFailure(::GetLastError());
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            failure.fault = CardFault::FolderIsLink;
            throw failure;
        }
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            failure.fault = CardFault::FolderIsFile;
            throw failure;
        }
    }
}

void Win32CardAccess::requireDrive(char letter) {
    const std::wstring root = widen(std::string(1, letter) + ":\\");
    if (io_.fileAttributes(root.c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    CardFailed missing(isEmptyReader(::GetLastError()) ? CardFault::NotInserted
                                                       : CardFault::DriveNotFound);
    missing.letter = letter;
    throw missing;
}

// FAT (FAT12, FAT16, FAT32, named "FAT" or "FAT32") holds files of less than 4 GiB; exFAT has
// no such limit.
CardFileSystem Win32CardAccess::fileSystem() {
    std::wstring name;
    CardFileSystem fileSystem;
    if (io_.fileSystemName(folder(), &name) && name.starts_with(L"FAT")) {
        fileSystem.largestFile = fatFileLimit;
        fileSystem.name = "FAT";
    }
    return fileSystem;
}

HANDLE Win32CardAccess::openInFolder(const std::string& name, DWORD access, DWORD share,
                                     DWORD options) {
    return io_.openIn(folder(), widen(name), access, share, FILE_OPEN, options);
}

std::vector<std::string> Win32CardAccess::names() {
    std::vector<std::string> names;
    for (const std::wstring& name : io_.listFolder(folder()))
        names.push_back(narrow(name));
    return names;
}

// Attributes alone: opened so, a file held without sharing by another transfer is found too.
bool Win32CardAccess::exists(const std::string& name) {
    Handle file(io_, openInFolder(name, FILE_READ_ATTRIBUTES, anySharing, 0));
    if (file.valid())
        return true;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        throw win32CardFailure(error);
    return false;
}

// The free space is only told, never relied on; the folder's path cannot change while it is
// held.
std::optional<std::uint64_t> Win32CardAccess::freeSpace() {
    ULARGE_INTEGER available{};
    if (!io_.freeSpace((folderPath_ + L"\\").c_str(), &available))
        return std::nullopt;
    return available.QuadPart;
}

bool Win32CardAccess::isPlainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    BY_HANDLE_FILE_INFORMATION own{};
    BY_HANDLE_FILE_INFORMATION& shown = info != nullptr ? *info : own;
    return file != INVALID_HANDLE_VALUE && io_.fileInformation(file, &shown) &&
           !(shown.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

std::unique_ptr<AbandonedHold> Win32CardAccess::holdAbandoned(const std::string& name) {
    Handle file(io_, openInFolder(name, FILE_READ_ATTRIBUTES, anySharing, 0));
    return isPlainFile(file.get()) ? std::make_unique<NoHold>() : nullptr;
}

bool Win32CardAccess::isEmptyFile(const std::string& name) {
    Handle file(io_, openInFolder(name, FILE_READ_ATTRIBUTES, anySharing, 0));
    BY_HANDLE_FILE_INFORMATION info{};
    return isPlainFile(file.get(), &info) && sizeOf(info) == 0;
}

bool Win32CardAccess::readsWhole(const std::string& name) {
    Handle file(io_, openInFolder(name, GENERIC_READ, FILE_SHARE_READ, FILE_NON_DIRECTORY_FILE));
    // Still being written: its writer holds it, so it cannot be removed either.
    if (!file.valid())
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!isPlainFile(file.get(), &info))
        return false;
    ChunkBuffer chunk;
    ULONGLONG total = 0;
    for (DWORD got = 0;; total += got) {
        if (!io_.readFile(file.get(), chunk.data(), chunkSize, &got))
            return false;
        if (got == 0)
            break;
    }
    return total == sizeOf(info);
}

void Win32CardAccess::finishAbandoned(const std::string& from, const std::string& to) {
    Handle file(io_,
                openInFolder(from, DELETE | GENERIC_WRITE, anySharing, FILE_NON_DIRECTORY_FILE));
    if (isPlainFile(file.get()) && io_.renameIn(file.get(), folder(), widen(to), true))
        io_.flushFileBuffers(file.get());
}

void Win32CardAccess::removeAbandoned(const std::string& name) {
    Handle file(io_, openInFolder(name, DELETE, anySharing, FILE_NON_DIRECTORY_FILE));
    if (isPlainFile(file.get()))
        io_.deleteOnClose(file.get());
}

// The temporary's name is the photo's, so a second transfer of the same name is refused here.
void Win32CardAccess::createTemporary(const std::string& name) {
    // Uncached, so that what is read back comes from the card, not from memory.
    output_.reset(io_.openIn(folder(), widen(name), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                             FILE_CREATE,
                             FILE_NON_DIRECTORY_FILE | FILE_NO_INTERMEDIATE_BUFFERING));
    if (output_.valid())
        return;
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION)
        throw CardFailed(CardFault::Exists);
    throw win32CardFailure(error);
}

void Win32CardAccess::write(char* buffer, std::size_t size, std::uint64_t /*offset*/) {
    // The last sector is filled out with zeros and cut off again once all is written.
    const std::size_t whole = (size + sectorSize - 1) / sectorSize * sectorSize;
    std::fill(buffer + size, buffer + whole, '\0');
    for (std::size_t done = 0; done < whole;) {
        DWORD put = 0;
        if (!io_.writeFile(output_.get(), buffer + done, static_cast<DWORD>(whole - done), &put))
            throw win32CardFailure(::GetLastError());
        done += put;
    }
}

void Win32CardAccess::finishWriting(std::uint64_t size) {
    if (size % sectorSize != 0 && !io_.setEndOfFile(output_.get(), size))
        throw win32CardFailure(::GetLastError());
    // Keeping the date is a courtesy; a card that cannot store it still gets the photo.
    io_.setLastWriteTime(output_.get(), sourceInfo_.ftLastWriteTime);
    if (!io_.flushFileBuffers(output_.get()))
        throw win32CardFailure(::GetLastError());
}

// Reads the flushed temporary back through its own uncached handle, which no other program may
// open: a failing or counterfeit card accepts the bytes and returns others. Where uncached reads
// are served from memory all the same (under Wine), the card is not shown to hold the photo.
CardReadBack Win32CardAccess::readBack(CopyProgress& progress, std::uint64_t size) {
    if (!io_.rewind(output_.get()))
        throw win32CardFailure(::GetLastError());
    ChunkBuffer chunk;
    StreamHash hash;
    std::uint64_t read = 0;
    while (true) {
        if (progress.cancelled())
            throw CardFailed(CardFault::Cancelled);
        DWORD got = 0;
        if (!io_.readFile(output_.get(), chunk.data(), chunkSize, &got))
            throw win32CardFailure(::GetLastError());
        if (got == 0)
            break;
        hash.update(chunk.data(), got);
        read += got;
        progress.advanced(CopyProgress::Phase::Verifying, read, size);
    }
    return {read, hash.digest(), io_.uncachedReadsReachTheDevice()};
}

ExclusivePublication Win32CardAccess::publishExclusively(const std::string& photo) {
    const std::wstring name = widen(photo);
    for (int attempt = 1;; ++attempt) {
        if (io_.renameIn(output_.get(), folder(), name, false))
            return ExclusivePublication::Published;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return ExclusivePublication::NameTaken;
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            attempt == publishAttempts)
            throw win32CardFailure(error);
        io_.sleep(publishRetryMilliseconds);
    }
}

// Every Windows card renames without replacing; nothing waits for this lock, so no holder has
// steps to show.
bool Win32CardAccess::tryLockFolder() {
    return true;
}

void Win32CardAccess::stepUnderLock() {}

std::optional<std::uint64_t> Win32CardAccess::lockHolderSteps() {
    return std::nullopt;
}

void Win32CardAccess::pause(std::chrono::milliseconds time) {
    io_.sleep(static_cast<DWORD>(time.count()));
}

void Win32CardAccess::renameTemporary(const std::string& photo) {
    if (publishExclusively(photo) != ExclusivePublication::Published)
        throw CardFailed(CardFault::Exists);
}

void Win32CardAccess::discardTemporary() noexcept {
    if (output_.valid())
        io_.deleteOnClose(output_.get());
    output_.close();
}

std::optional<std::string> Win32CardAccess::confirm() {
    if (!io_.flushFileBuffers(output_.get()) || !output_.close())
        return windowsErrorText(::GetLastError());
    return std::nullopt;
}
