#pragma once

#include "main_window/background_transfer.h"
#include "main_window/control_slots.h"
#include "platform/interfaces/platform_services.h"
#include "platform/qt/interval_timer.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class QFrame;
class QPushButton;

// The main window: source field, Open and Execute, drive field and the status line.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(PlatformServices services, QWidget* parent = nullptr);

    void Command1_Click();
    void Command2_Click();
    void Timer1_Timer();
    void mnubazo_Click();
    void mnusyuu_Click();

    TransferFields fields();
    // True while a transfer's copy runs; the window then starts nothing else.
    bool isCopying() const { return transfer_ != nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startTransfer(bool letterJustMapped);
    void transferFinished(bool letterJustMapped);
    void setCopying(bool copying);
    void createControls(QWidget* client);
    void createMenu();
    // Shows what went wrong instead of letting it end the program.
    void reportFailures(const std::function<void()>& procedure);

    PlatformServices services_;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5;
    QPushButton *Command1, *Command2;
    QLabel *Label1, *Label2, *Label3;
    QFrame* Line1;
    IntervalTimer* Timer1;
    std::optional<LineEditText> text1_, text2_, text3_, text4_, text5_;
    std::optional<LabelText> label3_;
    BackgroundTransfer* transfer_ = nullptr;
    QString statusBeforeCopy_;
    // What was asked for while the copy ran, done once it has stopped.
    bool closeAfterCopy_ = false;
    bool endAfterCopy_ = false;
};
