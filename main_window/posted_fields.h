#pragma once

#include "platform/interfaces/field_slots.h"

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <string>

// A window field as a copy running on another thread sees it: reads give what the field held
// when the copy began, or what the copy wrote since; every write is posted, in order, to the
// field on the window's thread. The copy never waits for the window.
class PostedText : public TextSlot {
public:
    PostedText(QObject* field, std::function<void(const QString&)> show, std::string initial)
        : field_(field), show_(std::move(show)), text_(std::move(initial)) {}

    std::string text() const override {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    void setText(const std::string& text) override {
        {
            const std::lock_guard lock(mutex_);
            text_ = text;
            written_ = true;
        }
        QMetaObject::invokeMethod(
            field_, [show = show_, shown = QString::fromStdString(text)] { show(shown); },
            Qt::QueuedConnection);
    }

    bool written() const {
        const std::lock_guard lock(mutex_);
        return written_;
    }

private:
    QObject* field_;
    std::function<void(const QString&)> show_;
    mutable std::mutex mutex_;
    std::string text_;
    bool written_ = false;
};

class PostedInterval : public IntervalSlot {
public:
    PostedInterval(QObject* timer, std::function<void(int)> set, int initial)
        : timer_(timer), set_(std::move(set)), milliseconds_(initial) {}

    int interval() const override {
        const std::lock_guard lock(mutex_);
        return milliseconds_;
    }

    void setInterval(int milliseconds) override {
        {
            const std::lock_guard lock(mutex_);
            milliseconds_ = milliseconds;
        }
        QMetaObject::invokeMethod(
            timer_, [set = set_, milliseconds] { set(milliseconds); }, Qt::QueuedConnection);
    }

private:
    QObject* timer_;
    std::function<void(int)> set_;
    mutable std::mutex mutex_;
    int milliseconds_;
};
