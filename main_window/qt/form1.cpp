#include "main_window/qt/form1.h"

#include "main_window/form1_description.h"
#include "main_window/qt/file_drop.h"
#include "main_window/qt/form1_accessible.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

Form1::Form1(PlatformServices services, QWidget* parent)
    // The program's main window, so of the normal type and transient for nothing, as Qt makes a
    // dialog transient for the program's group; its frame is a fixed dialog's all the same.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      procedures_(services, *this) {
    const WindowDescription& description = Form1Description();
    setObjectName(qtText(description.name));
    setWindowTitle(qtText(description.caption));
    setWindowIcon(QIcon(QPixmap::fromImage(resourcePicture("pelmarok.png"))));
    describeForm1ToAssistiveTechnology();
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(pixels({0, 0, description.clientWidth, description.clientHeight}).size());
    auto* menuBar = new QMenuBar(this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->setMenuBar(menuBar);
    frame->addWidget(client);
    frame->setSizeConstraint(QLayout::SetFixedSize);
    controls_.emplace(description, client, menuBar);

    Text1 = controls_->textBox("Text1");
    Text2 = controls_->textBox("Text2");
    Command1 = controls_->button("Command1");
    Command2 = controls_->button("Command2");
    Timer1 = controls_->timer("Timer1");
    text1_.emplace(Text1);
    text2_.emplace(Text2);
    text3_.emplace(controls_->textBox("Text3"));
    text4_.emplace(controls_->textBox("Text4"));
    text5_.emplace(controls_->textBox("Text5"));
    label3_.emplace(controls_->label("Label3"));
    treatAsStatusLine(*controls_->label("Label3"));
    Text1->installEventFilter(new FileDrop(Text1));

    connect(Timer1, &IntervalTimer::Timer, this, [this] { procedures_.timerFired(); });
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, [this] { procedures_.cancelCopy(); });
    for (const Form1Event& event : Form1Events) {
        const std::string name(event.control);
        const auto deliver = [this, control = event.control] { procedures_.deliverEvent(control); };
        if (QPushButton* button = controls_->button(name.c_str()))
            connect(button, &QPushButton::clicked, this, deliver);
        else if (QAction* item = controls_->menuItem(name.c_str()))
            connect(item, &QAction::triggered, this, deliver);
    }
}

TransferFields Form1::fields() {
    return {*text1_, *text2_, *text3_, *text4_, *text5_, *label3_, *Timer1};
}

void Form1::setCopying(bool copying) {
    // The window holds the focus while its buttons are disabled, or it would pass to a working
    // field out of sight, and gives it back after.
    if (copying) {
        focusBeforeCopy_ = focusWidget();
        setFocus();
    }
    Command1->setEnabled(!copying);
    Command2->setEnabled(!copying);
    Text1->setReadOnly(copying);
    Text2->setReadOnly(copying);
    if (copying)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    if (!copying && focusBeforeCopy_ && focusWidget() == this)
        focusBeforeCopy_->setFocus();
}

void Form1::changeEvent(QEvent* event) {
    // The layout is fixed, so the window has no larger state: one that a window manager grants
    // all the same (a full screen, which some offer any window) is taken back, once Qt is done
    // with the change.
    const Qt::WindowStates larger = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && windowState() & larger)
        QMetaObject::invokeMethod(
            this, [this, larger] { setWindowState(windowState() & ~larger); },
            Qt::QueuedConnection);
    QWidget::changeEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (procedures_.closeRequested())
        QWidget::closeEvent(event);
    else
        event->ignore();
}
