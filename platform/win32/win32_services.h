#pragma once

#include "platform/interfaces/common_dialog.h"
#include "platform/interfaces/message_box.h"
#include "platform/interfaces/program_end.h"

#include <string>

// The system's message boxes, owned by the main window.
class Win32MessageBox : public MessageBoxes {
public:
    void show(const std::string& text) override;
    void showError(const std::string& text) override;
    void showWarning(const std::string& text) override;
    bool ask(const std::string& question) override;
    // One question per item, in order, until one is taken.
    std::optional<int> choose(const std::string& question,
                              const std::vector<std::string>& items) override;
};

// The system's Open dialog: no filter, no title; it starts in the user's Pictures folder, later
// in the folder of the file last picked in this run. Takes paths of any length.
class Win32CommonDialog : public CommonDialog {
public:
    void ShowOpen() override;

private:
    std::wstring lastFolder_;
};

// Hides the windows and leaves the message loop.
class Win32ProgramEnd : public ProgramEnd {
public:
    void end() override;
    void endNow() override;
};
