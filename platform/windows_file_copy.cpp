/*
 * Copies one file so that the destination name appears only after the bytes are written, flushed
 * and closed. WindowsFileCopy::copy builds a CopyJob for a single run, which opens the source,
 * checks the destination, clears old temporaries, fills a new one in the destination's folder and
 * renames it into place. openSource has to come first, because it records the size and date that
 * later steps use. Windows error codes are turned into transfer errors about the source or the
 * card, and a failure after the temporary exists deletes it again.
 */
#include "windows_file_copy.h"

#include "card_temporaries.h"
#include "drive_path.h"
#include "transfer_error.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr DWORD chunkSize = 1 << 20;
constexpr int temporaryNameAttempts = 100;

std::string describe(DWORD error) {
    return "Windows error " + std::to_string(error);
}

bool isOneOf(DWORD error, std::initializer_list<DWORD> errors) {
    for (const DWORD candidate : errors)
        if (error == candidate)
            return true;
    return false;
}

// Owns one handle, with INVALID_HANDLE_VALUE meaning none. Copying is disabled because two owners
// would close the same handle twice.
class Handle {
public:
    Handle(Win32Io& io, HANDLE handle) : io_(io), handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // The handle is forgotten even when closing fails, so the destructor does not close it a
    // second time. run calls this itself because the destructor drops the result.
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
    CopyJob(Win32Io& io, const std::string& sourceText, const std::string& destinationText)
        : io_(io), sourceText_(sourceText), destinationText_(destinationText) {}

    void run() {
        Handle input(io_, openSource());
        checkDestination();
        refuseTakenName();
        removeAbandonedTemporaries();

        std::wstring temporary;
        // This stands outside the try block: if createTemporary throws, this run has made no file,
        // and the last name tried may belong to another transfer, which must not be deleted.
        Handle output(io_, createTemporary(temporary));
        try {
            const ULONGLONG size =
                (ULONGLONG{sourceInfo_.nFileSizeHigh} << 32) | sourceInfo_.nFileSizeLow;
            copyBytes(input.get(), output.get(), size);
            // Keeping the date is a courtesy; a card that cannot store it still gets the photo.
            io_.setLastWriteTime(output.get(), sourceInfo_.ftLastWriteTime);
            // Flushing and closing can report errors that the writes did not, so both must succeed
            // before the rename. The close is also needed because a file open without sharing
            // cannot be renamed.
            if (!io_.flushFileBuffers(output.get()))
                throw writeError(::GetLastError(), 1);
            if (!output.close())
                throw writeError(::GetLastError(), 1);
            if (!io_.moveFileNoReplace(temporary.c_str(), widen(destinationText_).c_str())) {
                const DWORD error = ::GetLastError();
                if (isOneOf(error, {ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS}))
                    throw transfer_errors::destinationExists(destinationText_);
                throw writeError(error, 1);
            }
        } catch (...) {
            // Closing comes first, since the open file could not be deleted. After a failed rename
            // the handle is already empty and this does nothing.
            output.close();
            io_.deleteFile(temporary.c_str());
            throw;
        }
    }

private:
    HANDLE openSource() {
        const std::wstring path = widen(sourceText_);
        const DWORD attributes =
            sourceText_.empty() ? INVALID_FILE_ATTRIBUTES : io_.fileAttributes(path.c_str());
        // An empty path makes no Windows call and so has no last error to read; a not-found code
        // is supplied instead.
        if (attributes == INVALID_FILE_ATTRIBUTES)
            throw sourceError(sourceText_.empty() ? ERROR_FILE_NOT_FOUND : ::GetLastError());
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw transfer_errors::sourceNotRegular(sourceText_);
        const HANDLE file = io_.createFile(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE)
            throw sourceError(::GetLastError());
        // Closes the file if a check below throws; release then passes the open handle on to run.
        Handle guard(io_, file);
        if (io_.fileType(file) != FILE_TYPE_DISK)
            throw transfer_errors::sourceNotRegular(sourceText_);
        if (!io_.fileInformation(file, &sourceInfo_))
            throw sourceError(::GetLastError());
        return guard.release();
    }

    TransferError sourceError(DWORD error) const {
        if (isOneOf(error, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,
                            ERROR_BAD_PATHNAME, ERROR_INVALID_DRIVE, ERROR_NOT_READY,
                            ERROR_DIRECTORY, ERROR_FILENAME_EXCED_RANGE}))
            return transfer_errors::sourceMissing(sourceText_);
        return transfer_errors::sourceUnreadable(sourceText_, describe(error));
    }

    std::string folderText() const {
        return destinationText_.substr(0, destinationText_.rfind('\\'));
    }

    // The system decides about the path itself; only its form is ours to check, since some
    // systems answer a malformed path as if a folder were missing.
    void checkDestination() {
        if (!parseDrivePath(destinationText_))
            throw transfer_errors::invalidDestination(destinationText_);
        const std::wstring root = widen(destinationText_.substr(0, 3));
        if (io_.fileAttributes(root.c_str()) == INVALID_FILE_ATTRIBUTES)
            throw transfer_errors::driveNotFound(destinationText_, "");
        const DWORD folder = io_.fileAttributes(widen(folderText()).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
            throw transfer_errors::cameraFolderMissing(folderText());
    }

    void refuseTakenName() {
        // Success means that a file or folder already has the name. This early look spares a
        // useless copy, but the rename in run still decides, since the name can be taken
        // meanwhile.
        if (io_.fileAttributes(widen(destinationText_).c_str()) != INVALID_FILE_ATTRIBUTES)
            throw transfer_errors::destinationExists(destinationText_);
        const DWORD error = ::GetLastError();
        if (!isOneOf(error, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}))
            throw transfer_errors::ioError(destinationText_, describe(error));
    }

    // Temporaries left by a transfer that was killed; one still being written is open without
    // sharing and cannot be deleted.
    void removeAbandonedTemporaries() {
        const std::wstring folder = widen(folderText());
        for (const std::wstring& name : io_.listFolder(folder))
            if (isTemporaryName(narrow(name)))
                io_.deleteFile((folder + L"\\" + name).c_str());
    }

    // On return, path holds the name of the file just created. CREATE_NEW refuses an existing
    // file, so a collision only leads to another name, up to 100 tries, while other errors end the
    // search at once.
    HANDLE createTemporary(std::wstring& path) {
        const std::wstring folder = widen(folderText());
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            path = folder + L"\\" +
                   widen(freshTemporaryName(static_cast<unsigned>(::GetCurrentProcessId())));
            const HANDLE file = io_.createFile(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW);
            if (file != INVALID_HANDLE_VALUE)
                return file;
            const DWORD error = ::GetLastError();
            if (!isOneOf(error, {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}))
                throw writeError(error, 1);
        }
        throw transfer_errors::ioError(destinationText_, describe(ERROR_FILE_EXISTS));
    }

    // Reads until a read returns nothing, not until expectedSize, which only serves to work out
    // the space still needed when a write fails.
    void copyBytes(HANDLE input, HANDLE output, ULONGLONG expectedSize) {
        std::vector<char> buffer(chunkSize);
        ULONGLONG written = 0;
        while (true) {
            DWORD got = 0;
            if (!io_.readFile(input, buffer.data(), chunkSize, &got))
                throw transfer_errors::sourceUnreadable(sourceText_, describe(::GetLastError()));
            if (got == 0)
                return;
            for (DWORD done = 0; done < got;) {
                DWORD put = 0;
                // With 5,000,000 bytes expected and 4,194,304 written, 805,696 are still needed. A
                // source that has outgrown its recorded size asks for 1.
                if (!io_.writeFile(output, buffer.data() + done, got - done, &put))
                    throw writeError(::GetLastError(),
                                     expectedSize > written ? expectedSize - written : 1);
                done += put;
                written += put;
            }
        }
    }

    // A full card may also be answered with a refusal, so a failed write is also judged by the
    // space left.
    TransferError writeError(DWORD error, ULONGLONG bytesStillNeeded) {
        if (isOneOf(error, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}))
            return transfer_errors::cardFull(destinationText_);
        if (error == ERROR_WRITE_PROTECT)
            return transfer_errors::cardReadOnly(destinationText_);
        // The space test comes before the access-denied test, so a refusal on a full card is
        // reported as full. Callers with no byte count pass 1, which then matches only when no
        // space at all is free.
        ULARGE_INTEGER available{};
        if (io_.freeSpace(widen(folderText() + "\\").c_str(), &available) &&
            available.QuadPart < bytesStillNeeded)
            return transfer_errors::cardFull(destinationText_);
        if (error == ERROR_ACCESS_DENIED)
            return transfer_errors::cardReadOnly(destinationText_);
        return transfer_errors::ioError(destinationText_, describe(error));
    }

    Win32Io& io_;
    const std::string& sourceText_;
    const std::string& destinationText_;
    BY_HANDLE_FILE_INFORMATION sourceInfo_{};
};

} // namespace

std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // The first call only measures and the second fills the string. Passing the length keeps a
    // terminating null out of the count; the API rejects a length of zero, hence the early return.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(),
                          size, nullptr, nullptr);
    return utf8;
}

WindowsFileCopy::WindowsFileCopy(Win32Io& io) : io_(io) {}

void WindowsFileCopy::copy(const std::string& source, const std::string& destination) {
    CopyJob(io_, source, destination).run();
}
