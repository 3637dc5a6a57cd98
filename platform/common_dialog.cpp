/*
 * Runs Qt's modal file picker; its empty result on cancel stores nothing.
 */
#include "common_dialog.h"

#include <QApplication>
#include <QFileDialog>

void QtCommonDialog::ShowOpen() {
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow());
    if (!chosen.isEmpty())
        choose(chosen);
}
