#pragma once

#include <string>

class FileCopy {
public:
    virtual ~FileCopy() = default;
    // Returns only once the destination holds a durable copy of the source; never replaces an
    // existing destination. Throws TransferError.
    virtual void copy(const std::string& source, const std::string& destination) = 0;
};
