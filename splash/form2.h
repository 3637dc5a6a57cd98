#pragma once

#include "platform/qt/interval_timer.h"
#include "platform/qt/window_host.h"

#include <QWidget>

class QLabel;

// The borderless start-up window: logo, title and date line on orange, for 1500 milliseconds.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(WindowHost& windows, QWidget* parent = nullptr);

    void Timer1_Timer();

private:
    WindowHost& windows_;
    IntervalTimer* Timer1;
};
