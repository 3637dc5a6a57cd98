/*
 * Turns a WindowDescription into live Qt widgets. The constructor goes through controls, then
 * menus, then timers, and files each control, menu item and timer in a map under its described
 * name; the accessors look them up there. Controls and timers are children of the client widget
 * and menu items belong to their menus, so the maps only borrow their pointers, which are valid no
 * longer than those owners live.
 */
#include "platform/qt/described_window.h"

#include "platform/qt/window_placement.h"

#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenuBar>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

QColor colour(const Colour& c) {
    return {c.red, c.green, c.blue};
}

// Enter presses the focused button, as Space does, the way a Windows user presses it; neither
// is a default button, so Enter in a field still presses nothing.
class PressedByEnter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the key press here, so neither the button nor its parents see it. A
    // disabled button swallows Enter as well, without a click. Other keys, Space among them, pass
    // on to the button's own handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

QString qtText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QImage resourcePicture(std::string_view name) {
    const QString path = ":/" + qtText(name);
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    // With detection off, the reader goes by the format passed in, so a picture whose content does
    // not match its suffix fails to load. A failed read gives a null image, not an exception.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QRect pixels(const Twips& place) {
    return twips(place.left, place.top, place.width, place.height);
}

void setGround(QWidget& widget, const QColor& ground) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ground);
    widget.setPalette(palette);
}

QFont fontOf(const Font& font) {
    QFont qtFont(qtText(font.face));
    qtFont.setPointSizeF(font.points);
    qtFont.setWeight(QFont::Normal);
    return qtFont;
}

DescribedWindow::DescribedWindow(const WindowDescription& description, QWidget* client,
                                 QMenuBar* menuBar) {
    std::vector<std::pair<int, QWidget*>> tabOrder;
    // Qt stacks a later child above its earlier siblings, so creating the controls in description
    // order gives the described stacking.
    for (const ControlDescription& control : description.controls) {
        QWidget* widget = build(control, client);
        widget->setObjectName(qtText(control.name));
        widget->setGeometry(pixels(control.place));
        if (control.font)
            widget->setFont(fontOf(*control.font));
        if (control.foreground) {
            // The palette is changed as a copy and set back, so the widget's other colours stay as
            // they were.
            QPalette palette = widget->palette();
            palette.setColor(QPalette::WindowText, colour(*control.foreground));
            widget->setPalette(palette);
        }
        // Comes after build, so a described background replaces the ground that build gives a
        // Line.
        if (control.background)
            setGround(*widget, colour(*control.background));
        if (!control.accessibleName.empty())
            widget->setAccessibleName(qtText(control.accessibleName));
        if (control.tabIndex)
            tabOrder.emplace_back(*control.tabIndex, widget);
        controls_.insert(widget->objectName(), widget);
    }
    // Controls are described in stacking order, not tab order, hence the sort. Indexes may have
    // gaps: 4, 0, 2 become 0, 2, 4, linked as 0 to 2 and 2 to 4. Equal indexes end up in no
    // guaranteed order.
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    // The lowest index has the focus when the window first becomes active.
    if (!tabOrder.empty())
        tabOrder.front().second->setFocus();

    // A description with menus needs a menu bar: the parameter defaults to null and is used here
    // unchecked. Without menus it is never touched.
    for (const MenuDescription& menu : description.menus) {
        QMenu* qtMenu = menuBar->addMenu(qtText(menu.caption));
        qtMenu->setObjectName(qtText(menu.name));
        for (const MenuItemDescription& item : menu.items) {
            QAction* action = item.caption.empty() ? qtMenu->addSeparator()
                                                   : qtMenu->addAction(qtText(item.caption));
            action->setObjectName(qtText(item.name));
            // A repeated name replaces the earlier entry, so only the last item of that name can
            // be looked up; the earlier ones stay in the menu.
            menuItems_.insert(action->objectName(), action);
        }
    }
    for (const TimerDescription& timer : description.timers) {
        auto* qtTimer = new IntervalTimer(client);
        qtTimer->setObjectName(qtText(timer.name));
        // A positive interval starts the timer already here, but its ticks wait until events are
        // delivered. An interval of 0 leaves it stopped.
        qtTimer->setInterval(timer.interval);
        timers_.insert(qtTimer->objectName(), qtTimer);
    }
}

QWidget* DescribedWindow::build(const ControlDescription& control, QWidget* client) {
    switch (control.kind) {
    case ControlKind::TextBox: {
        auto* field = new QLineEdit(qtText(control.caption), client);
        // Lifts QLineEdit's default limit of 32767 characters, which would cut longer text.
        field->setMaxLength(std::numeric_limits<int>::max());
        // The caret starts before the text, as in a Windows text box.
        field->setCursorPosition(0);
        return field;
    }
    case ControlKind::CommandButton: {
        auto* button = new QPushButton(qtText(control.caption), client);
        // Inside a QDialog push buttons are auto-default, and Enter in a text field would press
        // one.
        button->setAutoDefault(false);
        button->setDefault(false);
        // The button is the filter's parent, so the filter lives exactly as long as it is needed.
        button->installEventFilter(new PressedByEnter(button));
        return button;
    }
    case ControlKind::Label: {
        // Keeps its box, wraps its caption and reads from the top-left corner.
        auto* label = new QLabel(qtText(control.caption), client);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::Line: {
        // The rule fills its one-pixel box rather than drawing a line through its middle,
        // which at a fractional scale can fall between device pixels and vanish.
        auto* line = new QFrame(client);
        line->setFrameShape(QFrame::NoFrame);
        setGround(*line, line->palette().color(QPalette::WindowText));
        return line;
    }
    case ControlKind::Image: {
        auto* image = new QLabel(client);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setPixmap(QPixmap::fromImage(resourcePicture(control.caption)));
        return image;
    }
    }
    // Reached only by a kind outside the enumeration; the constructor still gets a widget it can
    // place and name.
    return new QWidget(client);
}

// Null when the name is unknown or belongs to another kind of control, so a misspelt name shows up
// only when the result is used.
QLineEdit* DescribedWindow::textBox(const char* name) const {
    return qobject_cast<QLineEdit*>(controls_.value(name));
}

QPushButton* DescribedWindow::button(const char* name) const {
    return qobject_cast<QPushButton*>(controls_.value(name));
}

// Finds Image controls too, since build makes them as QLabel; a Line is a plain QFrame and gives
// null.
QLabel* DescribedWindow::label(const char* name) const {
    return qobject_cast<QLabel*>(controls_.value(name));
}

QAction* DescribedWindow::menuItem(const char* name) const {
    return menuItems_.value(name);
}

IntervalTimer* DescribedWindow::timer(const char* name) const {
    return timers_.value(name);
}
