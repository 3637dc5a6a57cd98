#include "platform/qt/qt_message_box.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString title = QString::fromUtf8(ApplicationTitle.data(), ApplicationTitle.size());

void showBox(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void QtMessageBox::show(const std::string& text) {
    showBox(QMessageBox::NoIcon, text);
}

void QtMessageBox::showError(const std::string& text) {
    showBox(QMessageBox::Critical, text);
}

void QtMessageBox::showWarning(const std::string& text) {
    showBox(QMessageBox::Warning, text);
}

bool QtMessageBox::ask(const std::string& question) {
    QMessageBox box(QMessageBox::Question, title, QString::fromStdString(question),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes = box.addButton(QString::fromUtf8("はい"), QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<int> QtMessageBox::choose(const std::string& question,
                                        const std::vector<std::string>& items) {
    QStringList shown;
    for (const std::string& item : items)
        shown << QString::fromStdString(item);
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setLabelText(QString::fromStdString(question));
    dialog.setComboBoxItems(shown);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QString::fromUtf8("はい"));
    dialog.setCancelButtonText(QString::fromUtf8("いいえ"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto index = shown.indexOf(dialog.textValue());
    return index >= 0 ? std::optional<int>(static_cast<int>(index)) : std::nullopt;
}
