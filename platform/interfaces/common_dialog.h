#pragma once

#include <string>

// The Open dialog control: ShowOpen, then read FileName (UTF-8). A cancel keeps the last
// FileName.
class CommonDialog {
public:
    virtual ~CommonDialog() = default;
    virtual void ShowOpen() = 0;
    std::string FileName() const { return fileName_; }

protected:
    void choose(const std::string& fileName) { fileName_ = fileName; }

private:
    std::string fileName_;
};
