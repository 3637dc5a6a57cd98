/*
 * Sorts GetLastError codes into the card copy's faults, with one mapping for the source file and
 * one for the card, because the same code means different things on each side. ERROR_NOT_READY,
 * for instance, is NotFound for the source but Gone for the card. Codes without a fault of their
 * own become Other and carry the system's text.
 */
#include "platform/card/win32_failures.h"

#include "platform/card/system_error_text.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Windows 10 and later report a cycle of links with this code.
constexpr DWORD linkCycleError = 1921;

bool isOneOf(DWORD error, std::initializer_list<DWORD> errors) {
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

} // namespace

// Includes the empty reader's codes: once the drive's root has been opened, an empty reader means
// the card was pulled out.
bool isCardGone(DWORD error) {
    return isEmptyReader(error) || isOneOf(error, {ERROR_GEN_FAILURE, ERROR_DEV_NOT_EXIST,
                                                   ERROR_FILE_INVALID, ERROR_DEVICE_REMOVED});
}

bool isEmptyReader(DWORD error) {
    return isOneOf(error, {ERROR_NOT_READY, ERROR_NO_MEDIA_IN_DRIVE});
}

CardFailed win32SourceFailure(DWORD error) {
    if (isOneOf(error,
                {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME, ERROR_BAD_PATHNAME,
                 ERROR_INVALID_DRIVE, ERROR_NOT_READY, ERROR_NO_MEDIA_IN_DRIVE, ERROR_DIRECTORY}))
        return CardFailed(CardFault::NotFound);
    if (error == ERROR_FILENAME_EXCED_RANGE)
        return CardFailed(CardFault::NameTooLong);
    if (error == linkCycleError)
        return CardFailed(CardFault::LinkLoop);
    if (isOneOf(error, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}))
        return CardFailed(CardFault::InUse);
    return CardFailed(CardFault::Other, windowsErrorText(error));
}

CardFailed win32CardFailure(DWORD error) {
    if (error == ERROR_FILE_TOO_LARGE)
        return CardFailed(CardFault::TooLarge);
    if (isOneOf(error, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}))
        return CardFailed(CardFault::Full);
    if (error == ERROR_WRITE_PROTECT)
        return CardFailed(CardFault::ReadOnly);
    if (isCardGone(error))
        return CardFailed(CardFault::Gone);
    if (isOneOf(error, {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}))
        return CardFailed(CardFault::Exists);
    if (error == ERROR_ACCESS_DENIED)
        return CardFailed(CardFault::Refused, windowsErrorText(error));
    // A sharing violation ends here too, but createTemporary turns it into Exists before calling,
    // and publishExclusively retries it until its attempts run out.
    return CardFailed(CardFault::Other, windowsErrorText(error));
}
