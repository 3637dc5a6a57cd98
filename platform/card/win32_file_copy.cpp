/*
 * Runs each request on a Win32CardAccess of its own, made on the stack, so its handles are closed
 * on return or when an exception passes through, and only the Win32Io is shared between requests.
 */
#include "platform/card/win32_file_copy.h"

#include "platform/card/card_copy.h"
#include "platform/card/win32_card_access.h"

Win32FileCopy::Win32FileCopy(Win32Io& io) : io_(io) {}

CopyOutcome Win32FileCopy::copy(const std::string& source, const std::string& destination,
                                CopyProgress& progress) {
    Win32CardAccess card(io_);
    return copyOntoCard(card, source, destination, progress);
}

std::vector<std::string> Win32FileCopy::namesBeside(const std::string& destination) {
    Win32CardAccess card(io_);
    return namesOnCard(card, destination);
}

CopyOutcome Win32FileCopy::copyBesideListed(const std::string& source,
                                            const std::string& destination,
                                            const std::vector<std::string>& listed,
                                            CopyProgress& progress) {
    Win32CardAccess card(io_);
    // Unlike copy, this hands over the names the caller already has.
    return copyOntoCard(card, source, destination, progress, &listed);
}
