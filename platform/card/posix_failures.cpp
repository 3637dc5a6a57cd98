/*
 * Sorts errno values into the card copy's fault kinds, with separate functions for the source
 * file, the folder walk and work on the card, because a number's meaning depends on where it was
 * met: ENOENT is a missing source file, but on the folder walk it counts as the card being gone.
 * Numbers without a kind of their own become Other and carry errnoText's message.
 */
#include "platform/card/posix_failures.h"

#include "platform/card/system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace {

bool isOneOf(int error, std::initializer_list<int> errors) {
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

} // namespace

CardFailed posixSourceFailure(int error) {
    if (isOneOf(error, {ENOENT, ENOTDIR}))
        return CardFailed(CardFault::NotFound);
    if (error == ENAMETOOLONG)
        return CardFailed(CardFault::NameTooLong);
    if (error == ELOOP)
        return CardFailed(CardFault::LinkLoop);
    return CardFailed(CardFault::Other, errnoText(error));
}

CardFailed posixFolderFailure(int error, std::size_t depth) {
    // The text is set before the fault is chosen, so every folder failure carries it; in the other
    // two functions a named fault other than Refused goes without.
    CardFailed failure(CardFault::Other, errnoText(error));
    if (error == ENAMETOOLONG)
        failure.fault = CardFault::NameTooLong;
    else if (error == ELOOP)
        failure.fault = CardFault::LinkLoop;
    else if (isOneOf(error, {ENOTCONN, ECONNABORTED, ENODEV, ENXIO, ENOENT}))
        failure.fault = CardFault::Gone;
    failure.folderDepth = depth;
    return failure;
}

CardFailed posixCardFailure(int error) {
    if (isOneOf(error, {ENOSPC, EDQUOT}))
        return CardFailed(CardFault::Full);
    if (isOneOf(error, {EROFS, EACCES}))
        return CardFailed(CardFault::ReadOnly);
    // A FUSE driver that ends answers what it was asked last with ECONNABORTED, then ENOTCONN.
    if (isOneOf(error, {ENOTCONN, ECONNABORTED, ENODEV, ENXIO}))
        return CardFailed(CardFault::Gone);
    if (error == EFBIG)
        return CardFailed(CardFault::TooLarge);
    if (error == EEXIST)
        return CardFailed(CardFault::Exists);
    if (error == ECANCELED)
        return CardFailed(CardFault::Cancelled);
    if (error == EPERM)
        return CardFailed(CardFault::Refused, errnoText(error));
    return CardFailed(CardFault::Other, errnoText(error));
}
