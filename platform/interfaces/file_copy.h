#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a copy that succeeded still has to tell the user; empty when the card confirmed it all.
struct CopyOutcome {
    std::string warning;
};

// Told how a copy gets on, and asked whether to stop; called on the thread that copies.
class CopyProgress {
public:
    enum class Phase { Writing, Verifying };
    virtual ~CopyProgress() = default;
    virtual void advanced(Phase /*phase*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // The copy has waited a while for another transfer to publish into the same folder.
    virtual void waitingForAnotherCopy() {}
    // While it waits for that transfer: the card has answered, and the other transfer has moved
    // on since the last time. The wait is then no silence of the card.
    virtual void anotherCopyMoved() {}
    virtual bool cancelled() const { return false; }
};

class FileCopy {
public:
    virtual ~FileCopy() = default;
    // Returns only once the destination holds a complete copy of the source, read back from
    // the card; never replaces an existing destination. Throws TransferError, and then has left
    // no new file.
    virtual CopyOutcome copy(const std::string& source, const std::string& destination,
                             CopyProgress& progress) = 0;
    CopyOutcome copy(const std::string& source, const std::string& destination) {
        CopyProgress quiet;
        return copy(source, destination, quiet);
    }
    // The names in the destination's folder, upper-cased; empty when it cannot be read.
    virtual std::vector<std::string> namesBeside(const std::string& /*destination*/) { return {}; }
    // As copy, right after namesBeside listed the destination's folder: a name the listing shows
    // free is not looked up again, and what killed transfers left is found in the listing. In a
    // nearly full FAT folder each look-up costs as much as the listing.
    virtual CopyOutcome copyBesideListed(const std::string& source, const std::string& destination,
                                         const std::vector<std::string>& /*listed*/,
                                         CopyProgress& progress) {
        return copy(source, destination, progress);
    }
};
