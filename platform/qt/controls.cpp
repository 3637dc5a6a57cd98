/*
 * Makes word-wrapping labels at a given place and gives widgets a one-colour ground.
 */
#include "platform/qt/controls.h"

#include <QLabel>

QLabel* fixedLabel(QWidget* parent, const char* name, QRect place, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

void setGround(QWidget& widget, const QColor& colour) {
    // Without this a plain child widget leaves its Window colour unpainted and its parent shows
    // through.
    widget.setAutoFillBackground(true);
    QPalette ground = widget.palette();
    ground.setColor(QPalette::Window, colour);
    widget.setPalette(ground);
}
