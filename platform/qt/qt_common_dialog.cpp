#include "platform/qt/qt_common_dialog.h"

#include "platform/qt/dialog_owner.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

void QtCommonDialog::ShowOpen() {
    const QString chosen = QFileDialog::getOpenFileName(dialogOwner(), QString(), startFolder());
    if (chosen.isEmpty())
        return;
    choose(chosen.toStdString());
    lastFolder_ = QFileInfo(chosen).absolutePath();
}

QString QtCommonDialog::startFolder() const {
    if (!lastFolder_.isEmpty())
        return lastFolder_;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}
