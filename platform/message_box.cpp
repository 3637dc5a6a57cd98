/*
 * Shows modal message boxes with an OK button; the public methods differ only in the icon they
 * hand to showBox, which returns once the box is closed.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void showBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
    // Keeps Qt from reading markup-like text in a message as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void QtMessageBox::show(const QString& text) {
    showBox(QMessageBox::NoIcon, text);
}

void QtMessageBox::showError(const QString& text) {
    showBox(QMessageBox::Critical, text);
}

void QtMessageBox::showWarning(const QString& text) {
    showBox(QMessageBox::Warning, text);
}
