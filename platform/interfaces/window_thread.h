#pragma once

#include <functional>

// The thread that owns a window. Work done elsewhere hands it what must touch the window.
class WindowThread {
public:
    virtual ~WindowThread() = default;
    // Runs the task later on the window's thread, in the order posted; dropped when the window
    // is gone first.
    virtual void post(std::function<void()> task) = 0;
};
