#pragma once

#include "platform/interfaces/field_slots.h"

#include <QObject>
#include <QTimer>

// A timer run by its interval alone: 0 stops it, N > 0 fires every N milliseconds.
// Setting an interval restarts the count.
class IntervalTimer : public QObject, public IntervalSlot {
    Q_OBJECT
public:
    explicit IntervalTimer(QObject* parent = nullptr);

    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override;

signals:
    void Timer();

private:
    QTimer timer_;
    int interval_ = 0;
};
