#pragma once

#include "platform/interfaces/common_dialog.h"

#include <QString>

// Qt's file dialog as it comes: no filter, no title, no options.
class QtCommonDialog : public CommonDialog {
public:
    void ShowOpen() override;
    // The user's Pictures folder (the home folder where there is none), later the folder of the
    // file last picked in this run.
    QString startFolder() const;

private:
    QString lastFolder_;
};
