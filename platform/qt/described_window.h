#pragma once

#include "platform/interfaces/window_description.h"
#include "platform/qt/interval_timer.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRect>

class QMenuBar;

// A described text for Qt.
QString qtText(std::string_view utf8);
// Device-independent pixels for a place in twips.
QRect pixels(const Twips& place);

// A window's controls, menu items and timers built from its description, each a child of the
// widget given and named as described, stacked and tab-ordered as described.
class DescribedWindow {
public:
    DescribedWindow(const WindowDescription& description, QWidget* client,
                    QMenuBar* menuBar = nullptr);

    QLineEdit* textBox(const char* name) const;
    QPushButton* button(const char* name) const;
    QLabel* label(const char* name) const;
    QAction* menuItem(const char* name) const;
    IntervalTimer* timer(const char* name) const;

private:
    QWidget* build(const ControlDescription& control, QWidget* client);

    QMap<QString, QWidget*> controls_;
    QMap<QString, QAction*> menuItems_;
    QMap<QString, IntervalTimer*> timers_;
};

// A picture of the program's own resources, read by Qt's built-in reader for its format (the
// name's suffix): no image plugin is looked for or loaded.
QImage resourcePicture(std::string_view name);
// Paints the widget's whole box in one colour.
void setGround(QWidget& widget, const QColor& colour);
// The Qt font for a described one.
QFont fontOf(const Font& font);
