/*
 * Qt version of the MessageBoxes interface, taking UTF-8 texts; a call blocks until the user has
 * closed the dialog it opened.
 */
#pragma once

#include "platform/interfaces/message_box.h"

class QtMessageBox : public MessageBoxes {
public:
    void show(const std::string& text) override;
    void showError(const std::string& text) override;
    void showWarning(const std::string& text) override;
    bool ask(const std::string& question) override;
    std::optional<int> choose(const std::string& question,
                              const std::vector<std::string>& items) override;
};
