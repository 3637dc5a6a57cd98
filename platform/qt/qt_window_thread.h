#pragma once

#include "platform/interfaces/window_thread.h"

#include <QObject>

// Posts through the event loop to a window; a window deleted first drops what was posted.
class QtWindowThread : public WindowThread {
public:
    explicit QtWindowThread(QObject* window) : window_(window) {}
    void post(std::function<void()> task) override {
        QMetaObject::invokeMethod(window_, std::move(task), Qt::QueuedConnection);
    }

private:
    QObject* window_;
};
