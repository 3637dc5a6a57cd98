#include "platform/card/windows_file_copy.h"

#include "platform/card/card_temporaries.h"
#include "platform/card/drive_path.h"
#include "platform/card/stream_hash.h"
#include "platform/card/system_error_text.h"
#include "platform/interfaces/transfer_error.h"
#include "platform/win32/text_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr DWORD chunkSize = 1 << 20;
// The temporary bypasses the system's cache, whose reads and writes must be whole sectors from
// sector-aligned memory; 4096 bytes is a whole number of sectors on every card.
constexpr DWORD sectorSize = 4096;

struct alignas(sectorSize) Sector {
    char bytes[sectorSize];
};

// A chunk's room, aligned for the uncached temporary.
class ChunkBuffer {
public:
    char* data() { return sectors_.front().bytes; }

private:
    std::vector<Sector> sectors_ = std::vector<Sector>(chunkSize / sectorSize);
};
// A virus scanner or a thumbnailer that opens a new file holds it for a moment.
constexpr int publishAttempts = 20;
constexpr DWORD publishRetryMilliseconds = 50;
// Windows 10 and later report a cycle of links with this code.
constexpr DWORD linkCycleError = 1921;
// The largest file FAT can hold: its sizes are 32 bits.
constexpr ULONGLONG fatFileLimit = (ULONGLONG{1} << 32) - 1;

bool isOneOf(DWORD error, std::initializer_list<DWORD> errors) {
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

bool isCardGone(DWORD error) {
    return isOneOf(error, {ERROR_NOT_READY, ERROR_GEN_FAILURE, ERROR_DEV_NOT_EXIST,
                           ERROR_FILE_INVALID, ERROR_DEVICE_REMOVED});
}

ULONGLONG sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

bool sameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

class Handle {
public:
    Handle(Win32Io& io, HANDLE handle) : io_(io), handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    BOOL close() {
        const BOOL result = valid() ? io_.closeHandle(handle_) : TRUE;
        handle_ = INVALID_HANDLE_VALUE;
        return result;
    }

private:
    Win32Io& io_;
    HANDLE handle_;
};

class CopyJob {
public:
    CopyJob(Win32Io& io, const std::string& sourceText, const std::string& destinationText,
            CopyProgress& progress)
        : io_(io), sourceText_(sourceText), destinationText_(destinationText), progress_(progress) {
    }

    CopyOutcome run() {
        Handle input(io_, openSource());
        checkDestination();
        refuseTooLarge();
        refuseTakenName();
        removeAbandonedTemporaries();

        // Held without sharing until published: no other transfer can open or remove it.
        Handle output(io_, createTemporary());
        try {
            const std::uint64_t written = copyBytes(input.get(), output.get());
            // Keeping the date is a courtesy; a card that cannot store it still gets the photo.
            io_.setLastWriteTime(output.get(), sourceInfo_.ftLastWriteTime);
            if (!io_.flushFileBuffers(output.get()))
                throw writeError(::GetLastError(), 1);
            stopIfCancelled();
            verify(output.get(), written);
            publish(output.get());
        } catch (...) {
            io_.deleteOnClose(output.get());
            throw;
        }
        // The photo is in place; what fails from here on is only the card's confirmation.
        CopyOutcome outcome;
        if (!io_.flushFileBuffers(output.get()) || !output.close())
            outcome.warning = transfer_errors::unconfirmedWrite(destinationText_,
                                                                windowsErrorText(::GetLastError()));
        return outcome;
    }

private:
    HANDLE openSource() {
        const std::wstring path = widen(sourceText_);
        const DWORD attributes =
            sourceText_.empty() ? INVALID_FILE_ATTRIBUTES : io_.fileAttributes(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            throw sourceError(sourceText_.empty() ? ERROR_FILE_NOT_FOUND : ::GetLastError());
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw transfer_errors::sourceNotRegular(sourceText_);
        const HANDLE file =
            io_.createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE)
            throw sourceError(::GetLastError());
        Handle guard(io_, file);
        if (io_.fileType(file) != FILE_TYPE_DISK)
            throw transfer_errors::sourceNotRegular(sourceText_);
        if (!io_.fileInformation(file, &sourceInfo_) || !io_.basicInformation(file, &sourceTimes_))
            throw sourceError(::GetLastError());
        return guard.release();
    }

    TransferError sourceError(DWORD error) const {
        if (isOneOf(error,
                    {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,
                     ERROR_BAD_PATHNAME, ERROR_INVALID_DRIVE, ERROR_NOT_READY, ERROR_DIRECTORY}))
            return transfer_errors::sourceMissing(sourceText_);
        if (error == ERROR_FILENAME_EXCED_RANGE)
            return transfer_errors::pathTooLong(sourceText_);
        if (error == linkCycleError)
            return transfer_errors::linkLoop(sourceText_);
        if (isOneOf(error, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}))
            return transfer_errors::sourceInUse(sourceText_);
        return transfer_errors::sourceUnreadable(sourceText_, windowsErrorText(error));
    }

    std::string folderText() const {
        return destinationText_.substr(0, destinationText_.rfind('\\'));
    }

    std::string photoName() const {
        return destinationText_.substr(destinationText_.rfind('\\') + 1);
    }

    // The system decides about the path itself; only its form is ours to check, since some
    // systems answer a malformed path as if a folder were missing.
    void checkDestination() {
        const auto parsed = parseDrivePath(destinationText_);
        if (const auto meant = meantDriveLetter(destinationText_); !parsed && meant)
            throw transfer_errors::driveTypedOddly(destinationText_, *meant);
        if (!parsed || !isPhotoName(photoName()))
            throw transfer_errors::invalidDestination(destinationText_);
        const std::wstring root = widen(destinationText_.substr(0, 3));
        if (io_.fileAttributes(root.c_str()) == INVALID_FILE_ATTRIBUTES)
            throw transfer_errors::driveNotFound(destinationText_[0]);
        // Each folder below the drive must be a folder of the card's own: a junction or a link
        // may lead off the card.
        std::string folder = destinationText_.substr(0, 2);
        for (std::size_t i = 0; i + 1 < parsed->components.size(); ++i) {
            folder += "\\" + parsed->components[i];
            const DWORD attributes = io_.fileAttributes(widen(folder).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_FILENAME_EXCED_RANGE)
                    throw transfer_errors::pathTooLong(folderText());
                if (isCardGone(error))
                    throw transfer_errors::cardRemoved(destinationText_);
                throw transfer_errors::cameraFolderMissing(folderText());
            }
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                throw transfer_errors::cameraFolderIsLink(folder);
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                throw transfer_errors::cameraFolderIsFile(folder);
        }
    }

    // FAT (FAT12, FAT16, FAT32, named "FAT" or "FAT32") holds files of less than 4 GiB; exFAT
    // has no such limit.
    void refuseTooLarge() {
        std::wstring name;
        if (io_.fileSystemName(widen(destinationText_.substr(0, 3)).c_str(), &name) &&
            name.starts_with(L"FAT") && sizeOf(sourceInfo_) > fatFileLimit)
            throw transfer_errors::tooLargeForCard(sourceText_, "FAT");
    }

    void refuseTakenName() {
        if (io_.fileAttributes(widen(destinationText_).c_str()) != INVALID_FILE_ATTRIBUTES)
            throw transfer_errors::destinationExists(destinationText_);
        const DWORD error = ::GetLastError();
        if (!isOneOf(error, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}))
            throw writeError(error, 0);
    }

    // Temporaries of transfers that were killed. One still being written is open without
    // sharing and cannot be removed; folders and links are never touched. A card used on Linux
    // may hold what its publication by a ready name and a claim left when it was killed: a
    // ready temporary beside the empty claim of its photo is finished, any other removed.
    void removeAbandonedTemporaries() {
        const std::wstring folder = widen(folderText());
        for (const std::wstring& name : io_.listFolder(folder)) {
            const auto written = photoOfTemporary(narrow(name));
            const auto ready = photoOfReady(narrow(name));
            if (!written && !ready)
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (!isPlainFile(path))
                continue;
            const std::wstring claim = ready ? folder + L"\\" + widen(*ready) : std::wstring{};
            ULONGLONG claimSize = 1;
            if (ready && isPlainFile(claim) && io_.fileSize(claim.c_str(), &claimSize) &&
                claimSize == 0)
                io_.replaceFile(path.c_str(), claim.c_str());
            else
                io_.deleteFile(path.c_str());
        }
    }

    bool isPlainFile(const std::wstring& path) {
        const DWORD attributes = io_.fileAttributes(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    }

    // The temporary's name is the photo's, so a second transfer of the same name is refused here.
    HANDLE createTemporary() {
        const std::wstring path =
            widen(folderText()) + L"\\" + widen(temporaryNameFor(photoName()));
        // Uncached, so that what is read back comes from the card, not from memory.
        const HANDLE file = io_.createFile(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                           CREATE_NEW, FILE_FLAG_NO_BUFFERING);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = ::GetLastError();
        if (isOneOf(error, {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS, ERROR_SHARING_VIOLATION}))
            throw transfer_errors::destinationExists(destinationText_);
        throw writeError(error, 1);
    }

    void stopIfCancelled() const {
        if (progress_.cancelled())
            throw transfer_errors::cancelled();
    }

    // Counts what it copies and looks at the source again afterwards: a file that changed
    // meanwhile would reach the card half old, half new, or cut short. Returns the hash of
    // what was read.
    std::uint64_t copyBytes(HANDLE input, HANDLE output) {
        const ULONGLONG expected = sizeOf(sourceInfo_);
        ChunkBuffer chunk;
        char* const buffer = chunk.data();
        StreamHash hash;
        ULONGLONG copied = 0;
        for (bool atEnd = false; !atEnd;) {
            stopIfCancelled();
            // Whole chunks, so that every write but the last is whole sectors.
            DWORD got = 0;
            while (got < chunkSize) {
                DWORD part = 0;
                if (!io_.readFile(input, buffer + got, chunkSize - got, &part))
                    throw transfer_errors::sourceUnreadable(sourceText_,
                                                            windowsErrorText(::GetLastError()));
                if (part == 0) {
                    atEnd = true;
                    break;
                }
                got += part;
            }
            if (got == 0)
                break;
            hash.update(buffer, got);
            // The last sector is filled out with zeros and cut off again below.
            const DWORD whole = (got + sectorSize - 1) / sectorSize * sectorSize;
            std::fill(buffer + got, buffer + whole, '\0');
            for (DWORD done = 0; done < whole;) {
                DWORD put = 0;
                if (!io_.writeFile(output, buffer + done, whole - done, &put))
                    throw writeError(::GetLastError(),
                                     expected > copied + done ? expected - copied - done : 1);
                done += put;
            }
            copied += got;
            if (copied > expected)
                throw transfer_errors::sourceChanged(sourceText_);
            progress_.advanced(CopyProgress::Phase::Writing, copied, expected);
        }
        if (copied % sectorSize != 0 && !io_.setEndOfFile(output, copied))
            throw writeError(::GetLastError(), 1);
        BY_HANDLE_FILE_INFORMATION after{};
        FILE_BASIC_INFO afterTimes{};
        if (!io_.fileInformation(input, &after) || !io_.basicInformation(input, &afterTimes))
            throw transfer_errors::sourceUnreadable(sourceText_,
                                                    windowsErrorText(::GetLastError()));
        if (copied != expected || sizeOf(after) != expected ||
            !sameTime(after.ftLastWriteTime, sourceInfo_.ftLastWriteTime) ||
            afterTimes.ChangeTime.QuadPart != sourceTimes_.ChangeTime.QuadPart)
            throw transfer_errors::sourceChanged(sourceText_);
        return hash.digest();
    }

    // Reads the flushed temporary back through its own uncached handle, which no other program
    // may open: a failing or counterfeit card accepts the bytes and returns others.
    void verify(HANDLE output, std::uint64_t expectedHash) {
        if (!io_.rewind(output))
            throw writeError(::GetLastError(), 1);
        const ULONGLONG total = sizeOf(sourceInfo_);
        ChunkBuffer chunk;
        StreamHash hash;
        ULONGLONG read = 0;
        while (true) {
            stopIfCancelled();
            DWORD got = 0;
            if (!io_.readFile(output, chunk.data(), chunkSize, &got))
                throw writeError(::GetLastError(), 1);
            if (got == 0)
                break;
            hash.update(chunk.data(), got);
            read += got;
            progress_.advanced(CopyProgress::Phase::Verifying, read, total);
        }
        if (read != total || hash.digest() != expectedHash)
            throw transfer_errors::cardMismatch(destinationText_);
    }

    void publish(HANDLE output) {
        const std::wstring photo = widen(destinationText_);
        for (int attempt = 1;; ++attempt) {
            if (io_.renameNoReplace(output, photo))
                return;
            const DWORD error = ::GetLastError();
            if (isOneOf(error, {ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS}))
                throw transfer_errors::destinationExists(destinationText_);
            if (!isOneOf(error, {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}) ||
                attempt == publishAttempts)
                throw writeError(error, 1);
            ::Sleep(publishRetryMilliseconds);
        }
    }

    // A full card may also be answered with a refusal, so a failed write is also judged by the
    // space left.
    TransferError writeError(DWORD error, ULONGLONG bytesStillNeeded) {
        if (error == ERROR_FILE_TOO_LARGE)
            return transfer_errors::tooLargeForCard(sourceText_, "FAT");
        if (isOneOf(error, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}))
            return transfer_errors::cardFull(destinationText_);
        if (error == ERROR_WRITE_PROTECT)
            return transfer_errors::cardReadOnly(destinationText_);
        if (isCardGone(error))
            return transfer_errors::cardRemoved(destinationText_);
        ULARGE_INTEGER available{};
        if (io_.freeSpace(widen(folderText() + "\\").c_str(), &available) &&
            available.QuadPart < std::max<ULONGLONG>(bytesStillNeeded, 1))
            return transfer_errors::cardFull(destinationText_);
        if (error == ERROR_ACCESS_DENIED)
            return transfer_errors::cardReadOnly(destinationText_);
        return transfer_errors::ioError(destinationText_, windowsErrorText(error));
    }

    Win32Io& io_;
    const std::string& sourceText_;
    const std::string& destinationText_;
    CopyProgress& progress_;
    BY_HANDLE_FILE_INFORMATION sourceInfo_{};
    FILE_BASIC_INFO sourceTimes_{};
};

} // namespace

WindowsFileCopy::WindowsFileCopy(Win32Io& io) : io_(io) {}

CopyOutcome WindowsFileCopy::copy(const std::string& source, const std::string& destination,
                                  CopyProgress& progress) {
    return CopyJob(io_, source, destination, progress).run();
}

std::vector<std::string> WindowsFileCopy::namesBeside(const std::string& destination) {
    std::vector<std::string> names;
    for (std::wstring name :
         io_.listFolder(widen(destination.substr(0, destination.rfind('\\'))))) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
        names.push_back(narrow(name));
    }
    return names;
}
