#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// A label that keeps its box, wraps its caption and reads from the top-left corner.
QLabel* fixedLabel(QWidget* parent, const char* name, QRect place, const QString& caption);

// Paints the widget's whole box in one colour.
void setGround(QWidget& widget, const QColor& colour);
