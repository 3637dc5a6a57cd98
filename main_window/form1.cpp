/*
 * Builds the main window and drives a transfer from click to result. Command1_Click starts a
 * BackgroundTransfer, whose finished signal leads to transferFinished; that restores the controls
 * and then ends the program, closes the window, retries once or reports. transfer_ is the shared
 * state: while it is set, a copy is running, the timer's tick is skipped, and a wish to close or
 * end is only noted and the copy cancelled. Failures in the procedures become messages through
 * reportFailures.
 */
#include "main_window/form1.h"

#include "main_window/file_drop.h"
#include "main_window/working_fields_accessible.h"
#include "platform/interfaces/transfer_error.h"
#include "platform/qt/controls.h"
#include "platform/qt/window_placement.h"
#include "transfer/transfer_photo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <limits>

namespace {

const QColor statusGround(128, 255, 255);

QLineEdit* textField(QWidget* client, const char* name, QRect place, const QString& text) {
    auto* field = new QLineEdit(text, client);
    field->setObjectName(name);
    field->setGeometry(place);
    // QLineEdit would otherwise cut its text at 32767 characters.
    field->setMaxLength(std::numeric_limits<int>::max());
    return field;
}

QPushButton* button(QWidget* client, const char* name, QRect place, const QString& caption) {
    auto* button = new QPushButton(caption, client);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// CustomizeWindowHint drops the default decorations, so the title bar has just what is listed:
// title, system menu and close button, without minimise or maximise.
Form1::Form1(PlatformServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      services_(services) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8("DORVANTIK　Pelmarok"));
    setWindowIcon(QIcon(":/pelmarok.png"));
    hideWorkingFieldsFromAssistiveTechnology();
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(twips(0, 0, 3960, 2205).size());
    setCentralWidget(client);
    createControls(client);
    createMenu();
    // Ties the window to the size its layout asks for, the fixed client plus the menu bar, so it
    // cannot be resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new IntervalTimer(this);
    Timer1->setObjectName("Timer1");
    // The status tick never runs in the middle of a transfer; it comes again later.
    connect(Timer1, &IntervalTimer::Timer, this, [this] {
        if (!isCopying())
            reportFailures([this] { Timer1_Timer(); });
    });
    // Escape only asks for the cancel. The window stays in its copying state until the worker has
    // stopped and transferFinished runs.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, [this] {
        if (transfer_ != nullptr)
            transfer_->cancel();
    });
    connect(Command1, &QPushButton::clicked, this,
            [this] { reportFailures([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this,
            [this] { reportFailures([this] { Command2_Click(); }); });

    // The slots wrap the controls, so they can be filled only after createControls; fields()
    // dereferences them without a check.
    text1_.emplace(Text1);
    text2_.emplace(Text2);
    text3_.emplace(Text3);
    text4_.emplace(Text4);
    text5_.emplace(Text5);
    label3_.emplace(Label3);
}

// Created bottom of the stack first: labels and the rule under the fields and buttons.
void Form1::createControls(QWidget* client) {
    Label1 = fixedLabel(client, "Label1", twips(120, 1200, 735, 255), QString::fromUtf8("設定"));
    // The rule fills its one-pixel box rather than drawing a line through its middle, which at
    // a fractional scale can fall between device pixels and vanish.
    Line1 = new QFrame(client);
    Line1->setObjectName("Line1");
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setGeometry(twips(600, 1320, 3960 - 600, 15));
    setGround(*Line1, Line1->palette().color(QPalette::WindowText));
    Label2 = fixedLabel(client, "Label2", twips(600, 1560, 1815, 255),
                        QString::fromUtf8("miniSDのドライブを記入"));
    Label3 = fixedLabel(client, "Label3", twips(120, 1920, 3735, 255),
                        QString::fromUtf8("miniSDに移動させるファイルを選択してください。"));
    setGround(*Label3, statusGround);

    Text1 = textField(client, "Text1", twips(120, 120, 3015, 270),
                      QString::fromUtf8("miniSDへ移動させるファイルを選択"));
    Text2 = textField(client, "Text2", twips(2400, 1560, 375, 270), "F");
    Command1 = button(client, "Command1", twips(1440, 600, 1095, 495), QString::fromUtf8("実行"));
    Command2 = button(client, "Command2", twips(3120, 120, 735, 255), QString::fromUtf8("開く"));
    // These three start at 3120 or lower while the client is 2205 high, so they lie outside the
    // visible area. They hold values the transfer works with, Text4 among them the photo name
    // shown in the progress line.
    Text3 = textField(client, "Text3", twips(840, 3120, 2175, 270), "");
    Text4 = textField(client, "Text4", twips(840, 3360, 2295, 270), "Text4");
    Text5 = textField(client, "Text5", twips(840, 3600, 855, 270), "Text5");

    Text1->installEventFilter(new FileDrop(Text1));
    // Screen readers name the fields by the labels the window shows for them.
    Text1->setAccessibleName(QString::fromUtf8("miniSDへ移動させるファイル"));
    Text2->setAccessibleName(Label2->text());
    // Each call places its second field directly after its first, so the chain has to be built
    // from front to back.
    QWidget::setTabOrder(Text1, Text2);
    QWidget::setTabOrder(Text2, Command1);
    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Text3);
    QWidget::setTabOrder(Text3, Text4);
    QWidget::setTabOrder(Text4, Text5);
    Text1->setFocus();
}

void Form1::createMenu() {
    QMenu* mnumenuj = menuBar()->addMenu(QString::fromUtf8("メニュー"));
    mnumenuj->setObjectName("mnumenuj");
    QAction* mnubazo = mnumenuj->addAction(QString::fromUtf8("バージョン情報"));
    mnubazo->setObjectName("mnubazo");
    QAction* mnudssjsk = mnumenuj->addSeparator();
    mnudssjsk->setObjectName("mnudssjsk");
    QAction* mnusyuu = mnumenuj->addAction(QString::fromUtf8("終了"));
    mnusyuu->setObjectName("mnusyuu");
    connect(mnubazo, &QAction::triggered, this,
            [this] { reportFailures([this] { mnubazo_Click(); }); });
    connect(mnusyuu, &QAction::triggered, this,
            [this] { reportFailures([this] { mnusyuu_Click(); }); });
}

// These slots act on the controls directly, unlike the posted copies a BackgroundTransfer works
// on, so they belong to the window's thread.
TransferFields Form1::fields() {
    return {*text1_, *text2_, *text3_, *text4_, *text5_, *label3_, *Timer1};
}

void Form1::Command1_Click() {
    if (!isCopying())
        startTransfer(false);
}

// letterJustMapped is false for a click and true for the one retry after a drive letter was
// mapped. The status is saved before any progress can overwrite it.
void Form1::startTransfer(bool letterJustMapped) {
    statusBeforeCopy_ = Label3->text();
    transfer_ = new BackgroundTransfer({Text1, Text2, Text3, Text4, Text5, Label3, Timer1},
                                       services_.random, services_.copy, this);
    connect(transfer_, &BackgroundTransfer::finished, this,
            [this, letterJustMapped] { transferFinished(letterJustMapped); });
    setCopying(true);
    transfer_->start();
}

void Form1::transferFinished(bool letterJustMapped) {
    // Takes ownership and clears transfer_ before anything else: close() below would be refused
    // again by closeEvent, and a retry needs the place for its own transfer. The old one lives
    // until this function returns.
    const std::unique_ptr<BackgroundTransfer> finished(std::exchange(transfer_, nullptr));
    setCopying(false);
    // The progress shown meanwhile goes; what the transfer wrote stays.
    if (!finished->wroteStatus())
        Label3->setText(statusBeforeCopy_);
    // Ending wins if both were asked for, and in either case no failure or warning is shown any
    // more.
    if (closeAfterCopy_ || endAfterCopy_) {
        if (endAfterCopy_)
            services_.end.end();
        else
            close();
        return;
    }
    // The worker's exception is thrown again here, so that whatever is not handled below reaches
    // reportFailures and its message box.
    reportFailures([&] {
        try {
            if (finished->failure())
                std::rethrow_exception(finished->failure());
        } catch (const TransferError& error) {
            // A cancelled copy is told in the status line alone, without a message box.
            if (error.failure() == TransferFailure::Cancelled) {
                Label3->setText(QString::fromUtf8("保存を取り消しました。"));
                return;
            }
            // A phone's card is mounted but its letter not yet mapped: one answer maps it, and
            // the same click goes on.
            if (error.failure() == TransferFailure::DriveNotFound && !letterJustMapped &&
                services_.drives.offer(Text2->text().toStdString())) {
                // Passing true allows one offer per click: if Text2 holds F and the drive is still
                // not found after the mapping, the second DriveNotFound is thrown on and shown as
                // an error.
                startTransfer(true);
                return;
            }
            throw;
        }
        if (!finished->outcome().warning.empty())
            services_.messages.showWarning(QString::fromStdString(finished->outcome().warning));
    });
}

// Nothing else starts while a copy runs, and the cursor says so.
void Form1::setCopying(bool copying) {
    Command1->setEnabled(!copying);
    Command2->setEnabled(!copying);
    Text1->setReadOnly(copying);
    Text2->setReadOnly(copying);
    // Qt keeps override cursors on a stack, so each call with true needs exactly one with false;
    // an extra true would leave the wait cursor behind.
    if (copying)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// A close request during a copy cancels it; the window closes once the card is as it was.
void Form1::closeEvent(QCloseEvent* event) {
    if (transfer_ == nullptr) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The event is refused for now. transferFinished sees the flag and calls close(), which comes
    // back here with transfer_ empty and goes through.
    closeAfterCopy_ = true;
    transfer_->cancel();
    event->ignore();
}

void Form1::Command2_Click() {
    services_.kk.ShowOpen();
    Text1->setText(services_.kk.FileName());
}

// Runs between transfers only, since the connection in the constructor skips ticks during a copy.
// A transfer can set the interval again through its Timer1 field.
void Form1::Timer1_Timer() {
    Label3->setText("");
    Text1->setText("");
    Timer1->setInterval(0);
}

void Form1::mnubazo_Click() {
    services_.messages.show(QString::fromUtf8("DORVANTIK　Pelmarok"));
    services_.messages.show(QStringLiteral("http://www.dorvantik.example/"));
}

void Form1::mnusyuu_Click() {
    if (transfer_ != nullptr) {
        // The program must not end under a running copy, so transferFinished makes the end call
        // once the worker has stopped.
        endAfterCopy_ = true;
        transfer_->cancel();
        return;
    }
    services_.end.end();
}

// Buttons, menu items and the timer run their procedures through here, because an exception must
// not escape from a slot into Qt's event loop.
void Form1::reportFailures(const std::function<void()>& procedure) {
    try {
        procedure();
    } catch (const TransferError& error) {
        services_.messages.showError(QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        // A TransferError's text is read as UTF-8 above; the text of other exceptions is taken to
        // be in the system's local encoding.
        services_.messages.showError(QString::fromUtf8("予期しないエラーが発生しました。\n(%1)")
                                         .arg(QString::fromLocal8Bit(error.what())));
    }
}
