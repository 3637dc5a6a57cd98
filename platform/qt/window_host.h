#pragma once

class QWidget;

// Window operations: each window class has one default instance, created when first used.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // The default instance of the main window.
    virtual QWidget& mainWindow() = 0;
    // Modeless, centred, returns at once.
    virtual void show(QWidget& window) = 0;
    // Destroys the window once the event that asked for it has run to its end.
    virtual void unload(QWidget& window) = 0;
};
