/*
 * Wraps a QTimer and passes its timeout on as Timer.
 */
#include "platform/qt/interval_timer.h"

IntervalTimer::IntervalTimer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &IntervalTimer::Timer);
}

void IntervalTimer::setInterval(int milliseconds) {
    // Negative values count as 0: -5 is stored as 0 and stops the timer.
    interval_ = milliseconds > 0 ? milliseconds : 0;
    if (interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}
