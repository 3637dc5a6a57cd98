#pragma once

#include "platform/interfaces/common_dialog.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// Qt's file dialog as it comes: no filter, no title, no options. The dialog asks the folder it
// is sent to on the window's thread, so each folder is asked first on a thread of its own within
// a time limit: one on a mount whose driver does not answer is not sent to.
class QtCommonDialog : public CommonDialog {
public:
    // Whether a folder is there; on a mount whose driver is stopped it never returns.
    using FolderLook = std::function<bool(const QString&)>;

    explicit QtCommonDialog(FolderLook isFolder = folderIsThere,
                            std::chrono::milliseconds patience = std::chrono::milliseconds(500));

    void ShowOpen() override;
    // The folder of the file last picked in this run, else the user's Pictures folder, else the
    // home folder: the first of them that answers in time, the root when none does.
    QString startFolder() const;

    static bool folderIsThere(const QString& folder);

private:
    struct Places {
        QString start;
        // Where the dialog waits between two uses: a folder that Qt's next dialog, which starts
        // where the last one was, can ask without waiting.
        QString resting;
        QStringList history;
    };
    Places answeringPlaces(const QStringList& history) const;

    FolderLook isFolder_;
    std::chrono::milliseconds patience_;
    QString lastFolder_;
};
