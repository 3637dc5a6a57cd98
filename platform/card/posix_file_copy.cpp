/*
 * Gives each request a PosixCardAccess of its own on the stack and hands it to the routines that
 * copy and list, so descriptors opened for one request are closed before the next. Only the drive
 * table and the PosixIo last between calls; the PosixIo is held by reference and must outlive this
 * object.
 */
#include "platform/card/posix_file_copy.h"

#include "platform/card/card_copy.h"
#include "platform/card/posix_card_access.h"

PosixFileCopy::PosixFileCopy(DriveTable drives, PosixIo& io)
    : drives_(std::move(drives)), io_(io) {}

CopyOutcome PosixFileCopy::copy(const std::string& source, const std::string& destination,
                                CopyProgress& progress) {
    PosixCardAccess card(drives_, io_);
    return copyOntoCard(card, source, destination, progress);
}

std::vector<std::string> PosixFileCopy::namesBeside(const std::string& destination) {
    PosixCardAccess card(drives_, io_);
    return namesOnCard(card, destination);
}

CopyOutcome PosixFileCopy::copyBesideListed(const std::string& source,
                                            const std::string& destination,
                                            const std::vector<std::string>& listed,
                                            CopyProgress& progress) {
    PosixCardAccess card(drives_, io_);
    return copyOntoCard(card, source, destination, progress, &listed);
}
