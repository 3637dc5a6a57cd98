/*
 * Gives Qt's accessibility layer its interfaces for the Form1 window, its client widget and its
 * status label, and leaves other objects to Qt. Once installed, the factory is asked when an
 * object without an interface is queried, and it chooses by object name, so the names must be set
 * before that query. An interface made earlier stays cached until it is deleted; only then does a
 * query reach the factory again.
 */
#include "main_window/qt/form1_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace {

bool isWorkingField(const QObject* object) {
    const QString name = object->objectName();
    return name == "Text3" || name == "Text4" || name == "Text5";
}

class ClientAccessible : public QAccessibleWidget {
public:
    explicit ClientAccessible(QWidget* client) : QAccessibleWidget(client) {}

    int childCount() const override { return static_cast<int>(offered().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = offered();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == nullptr ? -1 : static_cast<int>(offered().indexOf(child->object()));
    }

private:
    // Count, child and index all read this list, built afresh on each call so that they follow the
    // widget's present children. With Text1, Text3 and Command1 as children it holds two: Command1
    // has index 1, and Text3 gives -1.
    QList<QWidget*> offered() const {
        QList<QWidget*> children;
        for (QObject* object : widget()->children())
            if (auto* child = qobject_cast<QWidget*>(object);
                child != nullptr && !child->isWindow() && !isWorkingField(child))
                children << child;
        return children;
    }
};

// The status line is a status: a screen reader tells its changes without being asked.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// A top-level widget is its own window(), so Form1 itself passes too.
bool isInForm1(const QWidget* widget) {
    return widget->window() != nullptr && widget->window()->objectName() == "Form1";
}

QAccessibleInterface* form1Interface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null makes Qt go on to its other factories and its built-in interfaces.
    if (widget == nullptr || !isInForm1(widget))
        return nullptr;
    if (widget->objectName() == "Form1")
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (widget->objectName() == "client" && widget->parent() == widget->window())
        return new ClientAccessible(widget);
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->objectName() == "Label3")
        return new StatusLineAccessible(label);
    return nullptr;
}

} // namespace

void describeForm1ToAssistiveTechnology() {
    static const bool installed = [] {
        QAccessible::installFactory(form1Interface);
        return true;
    }();
    (void)installed;
}

// Its interface was asked for while it was built, before it had its name, and so is a plain
// label's; the next one is made by the factory above.
void treatAsStatusLine(QLabel& statusLine) {
    // The query makes an interface where none is cached, so there is one to delete; the pointer is
    // dead afterwards.
    if (QAccessibleInterface* built = QAccessible::queryAccessibleInterface(&statusLine))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(built));
}
