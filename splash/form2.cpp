/*
 * Builds the start-up window in code and hands over to the main window when its timer fires. The
 * constructor places the logo and two labels, then connects the timer and sets its interval;
 * Timer1_Timer does the rest through the WindowHost, which has to outlive this window.
 */
#include "splash/form2.h"

#include "platform/qt/controls.h"
#include "platform/qt/window_placement.h"

#include <QLabel>

namespace {

const QColor orange(255, 128, 0);

QLabel* label(QWidget* window, const char* name, QRect place, const QString& caption) {
    QLabel* label = fixedLabel(window, name, place, caption);
    setGround(*label, orange);
    return label;
}

} // namespace

Form2::Form2(WindowHost& windows, QWidget* parent)
    // A splash-type window: the desktop keeps it out of the task bar and undecorated.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), windows_(windows) {
    setObjectName("Form2");
    setWindowTitle("Form2");
    setFixedSize(twips(0, 0, 4860, 2280).size());
    setGround(*this, orange);

    // Created bottom of the stack first.
    auto* Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(twips(120, 120, 4620, 690));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(":/logo.bmp"));
    Image1->setAccessibleName(QStringLiteral("DORVANTIK"));

    QLabel* Label1 = label(this, "Label1", twips(240, 840, 4455, 1215), "Pelmarok");
    QFont title(QString::fromUtf8("ＭＳ Ｐゴシック"));
    title.setPointSizeF(27.75);
    title.setWeight(QFont::Normal);
    Label1->setFont(title);
    // Starting from the label's own palette changes the text colour and leaves its other colours
    // as they were.
    QPalette white = Label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(white);

    label(this, "Label2", twips(2880, 2040, 1935, 255), "2004.5.12  Tamrion");

    Timer1 = new IntervalTimer(this);
    Timer1->setObjectName("Timer1");
    // Connected before the interval is set, so that no tick can come without its handler.
    connect(Timer1, &IntervalTimer::Timer, this, &Form2::Timer1_Timer);
    Timer1->setInterval(1500);
}

void Form2::Timer1_Timer() {
    windows_.show(windows_.mainWindow());
    // Setting the interval to 0 comes before unload, which is given this very window; no member is
    // used after it.
    Timer1->setInterval(0);
    windows_.unload(*this);
}
