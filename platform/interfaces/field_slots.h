#pragma once

#include <string>

// A text the transfer reads and writes in place: a window's field, or a plain string.
class TextSlot {
public:
    virtual ~TextSlot() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

// A timer's interval in milliseconds, 0 meaning stopped.
class IntervalSlot {
public:
    virtual ~IntervalSlot() = default;
    virtual int interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;
};
