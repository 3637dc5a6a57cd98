/*
 * Forwards the splash timer's tick to the shared procedures, which act on the window in turn
 * through the private Form2Window overrides.
 */
#pragma once

#include "platform/qt/described_window.h"
#include "platform/qt/window_host.h"
#include "splash/form2_procedures.h"

#include <QWidget>
#include <optional>

// The start-up window built with Qt from its description.
class Form2 : public QWidget, private Form2Window {
    Q_OBJECT
public:
    explicit Form2(WindowHost& windows, QWidget* parent = nullptr);

    void Timer1_Timer() { procedures_.Timer1_Timer(); }

private:
    IntervalSlot& Timer1() override { return *controls_->timer("Timer1"); }
    void showMainWindow() override { windows_.show(windows_.mainWindow()); }
    void unload() override { windows_.unload(*this); }

    WindowHost& windows_;
    std::optional<DescribedWindow> controls_;
    // Declared last, so it is destroyed first, while the controls it works on still exist.
    Form2Procedures procedures_{*this};
};
