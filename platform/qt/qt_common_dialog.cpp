#include "platform/qt/qt_common_dialog.h"

#include "platform/card/bounded_looks.h"
#include "platform/card/drive_path.h"
#include "platform/qt/dialog_owner.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace {

// One dialog for the whole run, never destroyed: its folder list asks each entry on a thread of
// the toolkit's own, which a mount whose driver does not answer holds, and destroying the
// dialog would wait for that thread on the window's. It belongs to its owner only while shown,
// so that the owner's end does not destroy it either.
QFileDialog*& openDialog() {
    static QFileDialog* dialog = nullptr;
    return dialog;
}

QFileDialog* newOpenDialog(const QString& folder) {
    // The toolkit's dialog settings, which every Qt program of the user shares, name a last
    // folder that the new dialog would ask on the window's thread before it shows, whether or not
    // its mount answers. They are looked for in the program's own folder instead, where none are.
    const QString own = QString::fromStdString(DriveTable::defaultFolder().parent_path().string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, own);
    auto* made = new QFileDialog(nullptr, QString(), folder);
    made->setFileMode(QFileDialog::ExistingFile);
    made->setWindowModality(Qt::ApplicationModal);
    return made;
}

} // namespace

QtCommonDialog::QtCommonDialog(FolderLook isFolder, std::chrono::milliseconds patience)
    : isFolder_(std::move(isFolder)), patience_(patience) {}

void QtCommonDialog::ShowOpen() {
    QFileDialog*& made = openDialog();
    Places places = answeringPlaces(made != nullptr ? made->history() : QStringList());
    if (made == nullptr) {
        made = newOpenDialog(places.start);
        // What it brings from the toolkit's settings has not been asked yet.
        if (!made->history().isEmpty())
            places = answeringPlaces(made->history());
    }
    QFileDialog& dialog = *made;
    dialog.setDirectory(places.start);
    dialog.setHistory(places.history);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A name typed or picked last time belongs to another folder.
    if (name != nullptr)
        name->clear();
    // Taken as the dialog gives it: asking the dialog afterwards asks the folder again.
    QString chosen;
    const auto picked = QObject::connect(&dialog, &QFileDialog::fileSelected,
                                         [&chosen](const QString& file) { chosen = file; });
    QWidget* owner = dialogOwner();
    // Left active by its last use, the dialog would be its own owner.
    dialog.setParent(owner != &dialog ? owner : nullptr, dialog.windowFlags());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The completion list of a typed path outlives the dialog it belongs to, and as an open
    // popup it would take the next click on the window only to close.
    if (name != nullptr && name->completer() != nullptr)
        name->completer()->popup()->hide();
    dialog.setParent(nullptr, dialog.windowFlags());
    QObject::disconnect(picked);
    dialog.setDirectory(places.resting);
    if (!accepted || chosen.isEmpty())
        return;
    choose(chosen.toStdString());
    lastFolder_ = QFileInfo(chosen).absolutePath();
}

QString QtCommonDialog::startFolder() const {
    return answeringPlaces({}).start;
}

bool QtCommonDialog::folderIsThere(const QString& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder.toStdString(), error);
}

QtCommonDialog::Places QtCommonDialog::answeringPlaces(const QStringList& history) const {
    const QString home = QDir::homePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList preferred{lastFolder_, pictures, home};
    BoundedLooks<bool> looks;
    for (const QStringList& folders : {preferred, history})
        for (const QString& folder : folders)
            looks.start([look = isFolder_, folder] { return !folder.isEmpty() && look(folder); });
    const auto answers = looks.waitUntil(std::chrono::steady_clock::now() + patience_);
    const auto answered = [&answers](qsizetype index) {
        return answers[static_cast<std::size_t>(index)].value_or(false);
    };
    Places places{QDir::rootPath(), QDir::rootPath(), {}};
    for (qsizetype i = preferred.size() - 1; i >= 0; --i)
        if (answered(i))
            places.start = preferred[i];
    if (answered(preferred.size() - 1))
        places.resting = home;
    for (qsizetype i = 0; i < history.size(); ++i)
        if (answered(preferred.size() + i))
            places.history << history[i];
    return places;
}
