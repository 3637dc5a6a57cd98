/*
 * Builds the start-up window from Form2Description, taking its texts, size and background from
 * there, and connects its timer to the handler.
 */
#include "splash/qt/form2.h"

#include "splash/form2_description.h"

Form2::Form2(WindowHost& windows, QWidget* parent)
    // A splash-type window: the desktop keeps it out of the task bar and undecorated.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), windows_(windows) {
    const WindowDescription& description = Form2Description();
    setObjectName(qtText(description.name));
    setWindowTitle(qtText(description.caption));
    setFixedSize(pixels({0, 0, description.clientWidth, description.clientHeight}).size());
    // Requires the description to have a background, which form2 sets.
    setGround(*this, QColor(description.background->red, description.background->green,
                            description.background->blue));
    controls_.emplace(description, this);
    // The controls must be created first, since the timer is looked up among them.
    connect(controls_->timer("Timer1"), &IntervalTimer::Timer, this, &Form2::Timer1_Timer);
}
