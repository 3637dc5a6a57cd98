/*
 * Puts notices and questions to the user as application-modal Qt dialogs over the active window. A
 * dialog lives on the stack and runs its own event loop, so a call returns only after the user has
 * answered. The three notices share showBox and differ in the icon alone; the question and the
 * list turn the outcome into a bool or an index.
 */
#include "platform/qt/message_box.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

void showBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
    // Without this Qt guesses the format, and a text that looks like HTML would be shown as
    // markup.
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

bool QtMessageBox::ask(const QString& question) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle, question, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes = box.addButton(QString::fromUtf8("はい"), QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<int> QtMessageBox::choose(const QString& question, const QStringList& items) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ApplicationTitle);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setLabelText(question);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QString::fromUtf8("はい"));
    dialog.setCancelButtonText(QString::fromUtf8("いいえ"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog gives back a text, not a position: picking the second of three different items
    // gives 1.
    const auto index = items.indexOf(dialog.textValue());
    return index >= 0 ? std::optional<int>(static_cast<int>(index)) : std::nullopt;
}
