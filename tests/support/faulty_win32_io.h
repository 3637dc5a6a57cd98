/*
 * Passes each call on to the real Windows layer, except where the plan or a switch here turns it
 * into a failure or alters its result. Files are told apart by handle: createFile notes the
 * source, and openIn notes the new temporary or a leftover whose name starts with PL. The read,
 * write and information calls then compare their handle with these to choose the fault that
 * applies. A successful renameIn without replacement sets the published state, which decides which
 * flush fault flushFileBuffers uses.
 */
#pragma once

#include "platform/card/win32_io.h"
#include "platform/text/text_conversion.h"
#include "tests/support/fault_plan.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// The real Windows calls, with the failures of the plan switched on.
class FaultyWin32Io : public Win32Io, public FaultPlan {
public:
    // A path (UTF-8) whose look-ups and opens fail with this error, as the root of a card
    // reader without its card answers ERROR_NOT_READY.
    std::string pathFailsFor;
    // While this is 0, pathFailsFor has no effect.
    DWORD pathError = 0;

    HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                      DWORD flags) override {
        // Tested before the folder branch below, so that a drive's root can be made to fail too.
        if (pathError != 0 && narrow(path) == pathFailsFor) {
            ::SetLastError(pathError);
            return INVALID_HANDLE_VALUE;
        }
        // A drive's root, whose handle the camera folder is walked from.
        if (flags & FILE_FLAG_BACKUP_SEMANTICS)
            return Win32Io::createFile(path, access, share, disposition, flags);
        if (sourceOpenFault != Fault::None && narrow(path) == sourceOpenFailsFor)
            return failHandle(sourceOpenFault);
        source_ = Win32Io::createFile(path, access, share, disposition, flags);
        // The remembered times belong to the source opened before; the first query of each kind on
        // the new handle records them afresh.
        sourceWritten_.reset();
        sourceChanged_.reset();
        return source_;
    }

    // Runs after each name opened within a folder, with the name (UTF-8).
    std::function<void(const std::string& name)> afterOpenIn;
    // A name within a folder shown as a reparse point (a junction), as Wine never shows one.
    std::string junctionShownFor;

    HANDLE openIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                  DWORD disposition, DWORD options) override {
        // Fails before the real call, so no file appears on the card.
        if (disposition == FILE_CREATE && createFault != Fault::None)
            return failHandle(createFault);
        const HANDLE opened = Win32Io::openIn(folder, name, access, share, disposition, options);
        if (disposition == FILE_CREATE) {
            temporary_ = opened;
            // Kept for wholeSectors, which holds only an unbuffered temporary to the alignment
            // rule.
            uncached_ = (options & FILE_NO_INTERMEDIATE_BUFFERING) != 0;
        } else if (name.starts_with(L"PL")) {
            leftover_ = opened;
            // A new handle reads from the start of the file, so the count that temporaryReadsEndAt
            // is measured against starts over.
            leftoverRead_ = 0;
        }
        if (opened != INVALID_HANDLE_VALUE && narrow(name) == junctionShownFor)
            junction_ = opened;
        // Runs for a failed open too, but not after createFault, which returns earlier.
        if (afterOpenIn)
            afterOpenIn(narrow(name));
        return opened;
    }

    BOOL fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) override {
        const BOOL result = Win32Io::fileInformation(file, information);
        if (result && file == junction_)
            information->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (!result || file != source_)
            return result;
        if (sourceSizeShown) {
            // The size is split into two 32-bit halves: 5368709120 (5 GiB) gives high 1 and low
            // 1073741824.
            information->nFileSizeHigh = static_cast<DWORD>(*sourceSizeShown >> 32);
            information->nFileSizeLow = static_cast<DWORD>(*sourceSizeShown);
        }
        // Recorded even while the times are not frozen, so a test can set sourceTimesFrozen later
        // and still get the time of the first query.
        if (!sourceWritten_)
            sourceWritten_ = information->ftLastWriteTime;
        if (sourceTimesFrozen)
            information->ftLastWriteTime = *sourceWritten_;
        return result;
    }

    BOOL basicInformation(HANDLE file, FILE_BASIC_INFO* information) override {
        const BOOL result = Win32Io::basicInformation(file, information);
        if (!result || file != source_)
            return result;
        // The change time comes only through this call, so it has a record of its own, taken at
        // the first query here.
        if (!sourceChanged_)
            sourceChanged_ = information->ChangeTime;
        if (sourceTimesFrozen)
            information->ChangeTime = *sourceChanged_;
        return result;
    }

    BOOL closeHandle(HANDLE file) override {
        // Windows may give a closed handle's value to the next file opened, which would then be
        // taken for the source.
        if (file == source_)
            source_ = INVALID_HANDLE_VALUE;
        if (file == junction_)
            junction_ = INVALID_HANDLE_VALUE;
        if (file == leftover_)
            leftover_ = INVALID_HANDLE_VALUE;
        return Win32Io::closeHandle(file);
    }

    DWORD fileAttributes(const wchar_t* path) override {
        if (pathError != 0 && narrow(path) == pathFailsFor) {
            ::SetLastError(pathError);
            return INVALID_FILE_ATTRIBUTES;
        }
        if (lookupFault != Fault::None && narrow(path) == lookupFailsFor) {
            ::SetLastError(code(lookupFault));
            return INVALID_FILE_ATTRIBUTES;
        }
        return Win32Io::fileAttributes(path);
    }

    BOOL readFile(HANDLE file, void* buffer, DWORD size, DWORD* read) override {
        if (file == leftover_ && temporaryReadsEndAt) {
            // Assumes reads in sequence. With an end at 5000 and reads of 4096 bytes, the first
            // gets 4096, the second at most 904 and the third asks for 0, which looks like the end
            // of the file. The inner min keeps the unsigned subtraction from wrapping.
            const auto left = *temporaryReadsEndAt - std::min(leftoverRead_, *temporaryReadsEndAt);
            const BOOL result = Win32Io::readFile(
                file, buffer, static_cast<DWORD>(std::min<std::uint64_t>(size, left)), read);
            leftoverRead_ += result ? *read : 0;
            return result;
        }
        // Reads are counted only while this fault is set: the first passes and each later one
        // fails. Reads of a leftover cut short above don't count.
        if (secondReadFault != Fault::None && reads_++ > 0)
            return fail(secondReadFault);
        if (readBackFault != Fault::None && file == temporary_)
            return fail(readBackFault);
        if (!wholeSectors(file, buffer, size)) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const BOOL result = Win32Io::readFile(file, buffer, size, read);
        // Flips one bit of the middle byte and leaves the length alone, so only a comparison of
        // the contents can notice. The index is in range even for a single byte.
        if (result && *read > 0 && file == temporary_ && corruptReadBack)
            static_cast<char*>(buffer)[*read / 2] ^= 0x20;
        else if (result && *read > 0 && file != temporary_)
            readDone();
        return result;
    }

    BOOL writeFile(HANDLE file, const void* buffer, DWORD size, DWORD* written) override {
        // With writeFailsAfter at 8192, a write of 12288 bytes puts down 8192 and reports that
        // count; the next is allowed 0 and fails.
        const auto allowed = static_cast<DWORD>(allowedWrite(size));
        if (allowed == 0)
            return fail(writeFault);
        // Checks the size the caller asked for, not the part the plan lets through.
        if (!wholeSectors(file, buffer, size)) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const BOOL result = Win32Io::writeFile(file, buffer, allowed, written);
        // Counts what really reached the file, since both writeFailsAfter and freeBytesOnceWritten
        // depend on it.
        if (result)
            bytesWritten += *written;
        return result;
    }

    // The file is flushed once before it is published and once after.
    BOOL flushFileBuffers(HANDLE file) override {
        const Fault fault = published_ ? publishedFlushFault : flushFault;
        if (fault != Fault::None)
            return fail(fault);
        const BOOL result = Win32Io::flushFileBuffers(file);
        // Not reached when a flush fault is injected.
        if (!published_ && afterFileFlush)
            afterFileFlush();
        return result;
    }

    // The card's file system as the test says, where it does.
    std::wstring fileSystemNameShown;
    BOOL fileSystemName(HANDLE file, std::wstring* name) override {
        if (fileSystemNameShown.empty())
            return Win32Io::fileSystemName(file, name);
        *name = fileSystemNameShown;
        return TRUE;
    }

    BOOL freeSpace(const wchar_t* folder, ULARGE_INTEGER* available) override {
        const BOOL result = Win32Io::freeSpace(folder, available);
        // Tests whether a value is set, not whether it is nonzero, so a plan can show a card with
        // 0 bytes free.
        if (const auto free = freeBytesNow(); result && free)
            available->QuadPart = *free;
        return result;
    }

    // Whether uncached reads come from the device, as the test says, where it does: as on
    // Windows, or as under Wine.
    std::optional<bool> uncachedReadsReachTheDeviceShown;
    bool uncachedReadsReachTheDevice() override {
        return uncachedReadsReachTheDeviceShown.value_or(Win32Io::uncachedReadsReachTheDevice());
    }

    // The pauses between two tries, in milliseconds.
    std::vector<DWORD> pauses;
    void sleep(DWORD milliseconds) override {
        pauses.push_back(milliseconds);
        // The pause is really taken, so retries cost a test their full time.
        Win32Io::sleep(milliseconds);
    }

    BOOL renameIn(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) override {
        // A replacing rename meets no publish fault, runs no hook and leaves the published state
        // as it was.
        if (replace)
            return Win32Io::renameIn(file, folder, name, replace);
        // Runs before the rename, so a test can still put a file under the photo's name first.
        if (beforePublish)
            beforePublish(narrow(name));
        // Each try uses up one entry: with InUse alone in the queue, the first try fails with a
        // sharing violation and the second reaches the real rename.
        if (const Fault fault = nextPublishFault(); fault != Fault::None)
            return fail(fault);
        published_ = Win32Io::renameIn(file, folder, name, replace);
        return published_;
    }

private:
    // What Windows demands of an uncached handle, which Wine does not: whole sectors from
    // sector-aligned memory (4096 bytes, a whole number of sectors on any card).
    bool wholeSectors(HANDLE file, const void* buffer, DWORD size) const {
        // Other files pass unchecked. For an unbuffered temporary 8192 bytes pass, while 4608 are
        // refused although they are nine sectors of 512.
        return file != temporary_ || !uncached_ ||
               (reinterpret_cast<std::uintptr_t>(buffer) % 4096 == 0 && size % 4096 == 0);
    }

    static DWORD code(Fault fault) {
        switch (fault) {
        case Fault::AccessDenied:
        // Windows gets one code for both faults, so a test here can't tell them apart by the
        // error.
        case Fault::NotPermitted:
            return ERROR_ACCESS_DENIED;
        case Fault::ReadOnly:
            return ERROR_WRITE_PROTECT;
        case Fault::DiskFull:
            return ERROR_DISK_FULL;
        case Fault::DeviceGone:
            return ERROR_DEVICE_REMOVED;
        case Fault::InUse:
            return ERROR_SHARING_VIOLATION;
        case Fault::NameTooLong:
            return ERROR_FILENAME_EXCED_RANGE;
        case Fault::LinkLoop:
            return 1921; // ERROR_CANT_RESOLVE_FILENAME
        case Fault::FileTooLarge:
            return ERROR_FILE_TOO_LARGE;
        case Fault::Io:
        case Fault::None:
            break;
        }
        return ERROR_IO_DEVICE;
    }
    static BOOL fail(Fault fault) {
        ::SetLastError(code(fault));
        return FALSE;
    }
    // Calls that return a handle signal failure with INVALID_HANDLE_VALUE, not FALSE.
    static HANDLE failHandle(Fault fault) {
        ::SetLastError(code(fault));
        return INVALID_HANDLE_VALUE;
    }

    int reads_ = 0;
    HANDLE source_ = INVALID_HANDLE_VALUE;
    std::optional<FILETIME> sourceWritten_;
    std::optional<LARGE_INTEGER> sourceChanged_;
    bool published_ = false;
    HANDLE temporary_ = INVALID_HANDLE_VALUE;
    HANDLE leftover_ = INVALID_HANDLE_VALUE;
    HANDLE junction_ = INVALID_HANDLE_VALUE;
    std::uint64_t leftoverRead_ = 0;
    bool uncached_ = false;
};
