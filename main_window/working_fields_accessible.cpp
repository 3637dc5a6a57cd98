/*
 * Replaces Qt's accessible interface for one widget, the client directly below Form1, with one
 * that leaves some children out of its count and lookups. Installing the factory affects only
 * interfaces made afterwards, since Qt caches the one an object already has.
 */
#include "main_window/working_fields_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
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
    // Keeps the order of the widget's children but closes the gaps: with Text2, Text4 and Label3
    // as children, Label3 has index 1. Children that are windows of their own are left out as
    // well.
    QList<QWidget*> offered() const {
        QList<QWidget*> children;
        for (QObject* object : widget()->children())
            if (auto* child = qobject_cast<QWidget*>(object);
                child != nullptr && !child->isWindow() && !isWorkingField(child))
                children << child;
        return children;
    }
};

QAccessibleInterface* clientInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // The parent is tested for null before its name is read; a widget that fails any of these
    // tests keeps the interface Qt would give it.
    if (widget == nullptr || widget->objectName() != "client" || widget->parent() == nullptr ||
        widget->parent()->objectName() != "Form1")
        return nullptr;
    return new ClientAccessible(widget);
}

} // namespace

void hideWorkingFieldsFromAssistiveTechnology() {
    // The initialiser of a static local runs once, so repeated calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(clientInterface);
        return true;
    }();
    (void)installed;
}
