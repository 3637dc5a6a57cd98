/*
 * Offers the card copy behind the FileCopy interface, keeping only a reference to the Win32Io it
 * was built with, which must outlive it.
 */
#pragma once

#include "platform/card/win32_io.h"
#include "platform/interfaces/file_copy.h"

// The card copy on Windows, through the system's calls in Win32Io.
class Win32FileCopy : public FileCopy {
public:
    explicit Win32FileCopy(Win32Io& io);

    using FileCopy::copy;
    // This would hide any other copy in FileCopy but for the using line above.
    CopyOutcome copy(const std::string& source, const std::string& destination,
                     CopyProgress& progress) override;
    std::vector<std::string> namesBeside(const std::string& destination) override;
    CopyOutcome copyBesideListed(const std::string& source, const std::string& destination,
                                 const std::vector<std::string>& listed,
                                 CopyProgress& progress) override;

private:
    Win32Io& io_;
};
