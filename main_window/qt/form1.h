#pragma once

#include "main_window/form1_procedures.h"
#include "main_window/qt/control_slots.h"
#include "platform/interfaces/platform_services.h"
#include "platform/qt/described_window.h"
#include "platform/qt/qt_window_thread.h"

#include <QPointer>
#include <QWidget>
#include <optional>

// The main window built with Qt from its description; its events go to its procedures. A plain
// widget with the menu bar in its layout: a main-window frame's docks and tool bars only cost.
class Form1 : public QWidget, private Form1Window {
    Q_OBJECT
public:
    explicit Form1(PlatformServices services, QWidget* parent = nullptr);

    TransferFields fields() override;
    bool isCopying() const { return procedures_.isCopying(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setCopying(bool copying) override;
    void closeWindow() override { QWidget::close(); }
    WindowThread& thread() override { return thread_; }

    std::optional<DescribedWindow> controls_;
    QLineEdit *Text1, *Text2;
    QPushButton *Command1, *Command2;
    IntervalTimer* Timer1;
    QPointer<QWidget> focusBeforeCopy_;
    std::optional<LineEditText> text1_, text2_, text3_, text4_, text5_;
    std::optional<LabelText> label3_;
    QtWindowThread thread_{this};
    Form1Procedures procedures_;
};
