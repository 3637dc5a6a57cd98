#pragma once

#include <string>

// Offers to make an unmapped drive letter mean a phone's card that is mounted.
class DriveMapping {
public:
    virtual ~DriveMapping() = default;
    // True when the user had the letter mapped, so that the transfer can go on.
    virtual bool offer(const std::string& driveText) = 0;
};

// Where drive letters are the system's own, there is nothing to map.
class SystemDriveLetters : public DriveMapping {
public:
    bool offer(const std::string&) override { return false; }
};
