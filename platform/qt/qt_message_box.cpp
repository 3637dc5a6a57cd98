/*
 * Shows the program's notices and questions as application-modal Qt dialogs and waits in each
 * until the user has closed it. UTF-8 texts become QStrings on the way in. Notices and the yes/no
 * question go through wrappable into a CopyableBox, whose copy key takes the inserted break marks
 * out again. The list uses a QInputDialog and maps the picked text back to its index.
 */
#include "platform/qt/qt_message_box.h"

#include "platform/qt/dialog_owner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString title = QString::fromUtf8(ApplicationTitle.data(), ApplicationTitle.size());

// A long name without a blank (a path) cannot wrap and would run the box off the screen: a
// zero-width space after every 30 characters of it lets the line break there.
const QChar breakHere(0x200B);

// Counts the characters since the last place where a line can break and adds a mark when the count
// reaches 30. A run of 65 letters gets marks after the 30th and the 60th; a slash after 20 letters
// starts the count again, so short path parts stay unmarked.
QString wrappable(const QString& text) {
    constexpr int longestRun = 30;
    QString shown;
    int run = 0;
    for (const QChar c : text) {
        shown += c;
        // Japanese text breaks between any two characters; surrogates are never split.
        const bool breaks = c.isSpace() || c == u'/' || c == u'\\' || c.unicode() >= 0x2E80;
        run = breaks ? 0 : run + 1;
        if (run == longestRun) {
            shown += breakHere;
            run = 0;
        }
    }
    return shown;
}

// Ctrl+C copies the box as Windows copies its own: title, text and buttons between lines.
class CopyableBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Other keys must reach the base class, which handles Escape among them.
        if (!event->matches(QKeySequence::Copy))
            return QMessageBox::keyPressEvent(event);
        const QString line = QStringLiteral("---------------------------\n");
        QStringList buttonTexts;
        for (QAbstractButton* button : buttons())
            buttonTexts << button->text();
        // The break marks are removed so that a path pasted from the clipboard is the real one,
        // without invisible characters in it.
        QGuiApplication::clipboard()->setText(line + windowTitle() + "\n" + line +
                                              QString(text()).remove(breakHere) + "\n" + line +
                                              buttonTexts.join("   ") + "\n" + line);
    }
};

void showBox(QMessageBox::Icon icon, const std::string& text) {
    CopyableBox box(icon, title, wrappable(QString::fromStdString(text)), QMessageBox::Ok,
                    dialogOwner());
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
    CopyableBox box(QMessageBox::Question, title, wrappable(QString::fromStdString(question)),
                    QMessageBox::NoButton, dialogOwner());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes = box.addButton(QString::fromUtf8("はい"), QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    // Escape or closing the box counts as いいえ, since Qt takes a lone button with the No role as
    // the escape button; the result is then false.
    return box.clickedButton() == yes;
}

std::optional<int> QtMessageBox::choose(const std::string& question,
                                        const std::vector<std::string>& items) {
    // Keeps the order of items, so an index into this list is also an index into the caller's.
    QStringList shown;
    for (const std::string& item : items)
        shown << QString::fromStdString(item);
    QInputDialog dialog(dialogOwner());
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setLabelText(QString::fromStdString(question));
    dialog.setComboBoxItems(shown);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QString::fromUtf8("はい"));
    dialog.setCancelButtonText(QString::fromUtf8("いいえ"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Looked up by text because the dialog reports no position. Equal texts give the index of the
    // first, and an empty list gives nothing even when はい is pressed.
    const auto index = shown.indexOf(dialog.textValue());
    return index >= 0 ? std::optional<int>(static_cast<int>(index)) : std::nullopt;
}
