#pragma once

#include <string>
#include <vector>

// What a copy that succeeded still has to tell the user; empty when the card confirmed it all.
struct CopyOutcome {
    std::string warning;
};

class FileCopy {
public:
    virtual ~FileCopy() = default;
    // Returns only once the destination holds a complete copy of the source; never replaces an
    // existing destination. Throws TransferError, and then has left no new file.
    virtual CopyOutcome copy(const std::string& source, const std::string& destination) = 0;
    // The names in the destination's folder, upper-cased; empty when it cannot be read.
    virtual std::vector<std::string> namesBeside(const std::string& /*destination*/) { return {}; }
};
