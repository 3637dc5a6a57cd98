#pragma once

#include "platform/interfaces/field_slots.h"
#include "platform/interfaces/window_thread.h"

#include <mutex>
#include <string>

// A window field as a copy running on another thread sees it: reads give what the field held
// when the copy began, or what the copy wrote since; every write is posted, in order, to the
// field on the window's thread. The copy never waits for the window.
class PostedText : public TextSlot {
public:
    PostedText(WindowThread& thread, TextSlot& field)
        : thread_(thread), field_(field), text_(field.text()) {}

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
        thread_.post([&field = field_, text] { field.setText(text); });
    }

    bool written() const {
        const std::lock_guard lock(mutex_);
        return written_;
    }

private:
    WindowThread& thread_;
    TextSlot& field_;
    mutable std::mutex mutex_;
    std::string text_;
    bool written_ = false;
};

class PostedInterval : public IntervalSlot {
public:
    PostedInterval(WindowThread& thread, IntervalSlot& timer)
        : thread_(thread), timer_(timer), milliseconds_(timer.interval()) {}

    int interval() const override {
        const std::lock_guard lock(mutex_);
        return milliseconds_;
    }

    void setInterval(int milliseconds) override {
        {
            const std::lock_guard lock(mutex_);
            milliseconds_ = milliseconds;
        }
        thread_.post([&timer = timer_, milliseconds] { timer.setInterval(milliseconds); });
    }

private:
    WindowThread& thread_;
    IntervalSlot& timer_;
    mutable std::mutex mutex_;
    int milliseconds_;
};
