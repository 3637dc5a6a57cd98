/*
 * Checks the splash window Form2: its look, its controls, and how it gives way to the main window
 * when its timer runs out. RecordingWindows takes the desktop's place and logs window requests
 * together with the splash's timer interval, so the order of the hand-over can be compared as
 * text. init builds a new form and empties the log before a test, and cleanup deletes the form if
 * it is still there. The last test runs a splash against the real DesktopPlatform and Form1
 * instead.
 */
#include "main_window/qt/form1.h"
#include "platform/qt/desktop_platform.h"
#include "platform/qt/japanese_fonts.h"
#include "platform/qt/window_host.h"
#include "splash/qt/form2.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>

// Records the window operations of the hand-over, each with what was loaded at that moment.
class RecordingWindows : public WindowHost {
public:
    QWidget& mainWindow() override {
        // Timed before the widget is built, and only for the request that creates it, so later
        // requests leave the value alone.
        if (!main)
            firstRequestAfter = sinceLoad.elapsed();
        log << (main ? "main window" : "main window created");
        if (!main)
            main = std::make_unique<QWidget>();
        ++mainWindowRequests;
        return *main;
    }
    void show(QWidget& window) override {
        log << QString("show %1, splash timer %2").arg(name(window)).arg(splashInterval());
        window.show();
    }
    void unload(QWidget& window) override {
        log << QString("unload %1, splash timer %2").arg(name(window)).arg(splashInterval());
        window.hide();
        // Deferred, so a window can be unloaded from its own code; it is destroyed once control is
        // back in the event loop.
        window.deleteLater();
    }

    int splashInterval() const {
        // A missing splash or timer gives -1, which keeps it apart from 0, the interval of a timer
        // that is turned off.
        const auto* timer = splash ? splash->findChild<IntervalTimer*>("Timer1") : nullptr;
        return timer ? timer->interval() : -1;
    }
    QString name(QWidget& window) const {
        return &window == main.get() ? "main" : window.objectName();
    }

    QPointer<QWidget> splash;
    QElapsedTimer sinceLoad;
    qint64 firstRequestAfter = -1;
    std::unique_ptr<QWidget> main;
    QStringList log;
    int mainWindowRequests = 0;
};

class Form2Test : public QObject {
    Q_OBJECT

private:
    RecordingWindows windows;
    // Becomes null when the hand-over destroys the form, so the delete in cleanup then does
    // nothing.
    QPointer<Form2> form;

    // Ends the whole run if the control is missing, so callers use the result without a null
    // check.
    template <typename T> T* control(const char* name) {
        T* found = form->findChild<T*>(name);
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }

private slots:
    void initTestCase() { installJapaneseFonts(); }

    void init() {
        windows.main.reset();
        windows.log.clear();
        windows.mainWindowRequests = 0;
        // Started before the form exists, so the measured time can only be longer than the
        // splash's own wait, not shorter.
        windows.sinceLoad.start();
        form = new Form2(windows);
        windows.splash = form;
        // Shown directly and not through windows, which keeps the log empty until the form itself
        // asks for something.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    void cleanup() { delete form; }

    void isABorderlessOrangeWindow() {
        QCOMPARE(form->size(), QSize(324, 152));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form->windowType(), Qt::SplashScreen);
        // The logo label has no text, so its accessible name is what a screen reader can say.
        QCOMPARE(QAccessible::queryAccessibleInterface(control<QLabel>("Image1"))
                     ->text(QAccessible::Name),
                 "DORVANTIK");
        QCOMPARE(form->palette().color(QPalette::Window), QColor(255, 128, 0));
        QVERIFY(form->autoFillBackground());
        // An icon object can be non-null and still hold no picture; both cases count as having no
        // icon.
        QVERIFY(form->windowIcon().isNull() || form->windowIcon().availableSizes().isEmpty());
        QCOMPARE(form->focusWidget(), nullptr);
    }

    void controlsStandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("textColour");
        // The invalid colour marks a row without text, for which the colour, background and
        // wrapping checks are skipped.
        QTest::newRow("Image1") << "Image1" << QRect(8, 8, 308, 46) << "" << QColor();
        QTest::newRow("Label1") << "Label1" << QRect(16, 56, 297, 81) << "Pelmarok"
                                << QColor(Qt::white);
        QTest::newRow("Label2") << "Label2" << QRect(192, 136, 129, 17) << "2004.5.12  Tamrion"
                                << QColor(Qt::black);
    }

    void controlsStandWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QColor, textColour);
        auto* label = control<QLabel>(name.toUtf8().constData());
        QCOMPARE(label->geometry(), place);
        QCOMPARE(label->text(), text);
        if (textColour.isValid()) {
            QCOMPARE(label->palette().color(QPalette::WindowText), textColour);
            QCOMPARE(label->palette().color(QPalette::Window), QColor(255, 128, 0));
            QVERIFY(label->autoFillBackground());
            QVERIFY(label->wordWrap());
        }
    }

    // Label1 covers rows 56 to 136 and Label2 starts at row 136, so the point (200, 136) lies in
    // both and shows which is on top. The other two points each lie in one control.
    void drawsTheLogoAtItsOwnSizeUnderTheLabels() {
        auto* image = control<QLabel>("Image1");
        QCOMPARE(image->pixmap().size(), QSize(308, 46));
        QVERIFY(!image->hasScaledContents());
        // Topmost first: Label2, Label1, Image1.
        QCOMPARE(form->childAt(200, 136), control<QLabel>("Label2"));
        QCOMPARE(form->childAt(20, 60), control<QLabel>("Label1"));
        QCOMPARE(form->childAt(20, 20), image);
    }

    void titleIsInAJapaneseGothicAtItsSize() {
        const QFont font = control<QLabel>("Label1")->font();
        // QFont keeps the name that was asked for; QFontInfo below tells which installed font is
        // really used for it.
        QCOMPARE(font.family(), QString::fromUtf8("ＭＳ Ｐゴシック"));
        QCOMPARE(font.pointSizeF(), 27.75);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        QCOMPARE(QFontInfo(font).family(), "IPAPGothic");
        QCOMPARE(control<QLabel>("Label2")->font(), QApplication::font());
    }

    void handsOverToTheMainWindowAfterItsTimer() {
        QCOMPARE(control<IntervalTimer>("Timer1")->interval(), 1500);
        // A click must not cut the wait short: nothing is requested and the splash stays up.
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(windows.log, QStringList());
        QVERIFY(form->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 5000);
        // Allows 10 ms less than the interval of 1500, as timers are not exact to the millisecond.
        QVERIFY2(windows.firstRequestAfter >= 1490,
                 qPrintable(QString("handed over after %1 ms").arg(windows.firstRequestAfter)));
        // The main window is shown while the timer still has its interval, and the timer is off by
        // the time the splash is unloaded.
        QCOMPARE(windows.log, QStringList({"main window created", "show main, splash timer 1500",
                                           "unload Form2, splash timer 0"}));
        QCOMPARE(windows.mainWindowRequests, 1);
        QVERIFY(windows.main->isVisible());
        // Longer than one interval, so a timer that kept running would have asked for the main
        // window again.
        QTest::qWait(1700);
        QCOMPARE(windows.mainWindowRequests, 1);
    }

    void theDesktopEndsUpWithOneMainWindowInItsLoadState() {
        DesktopPlatform platform([](PlatformServices services, WindowHost&) {
            return std::make_unique<Form1>(services);
        });
        QPointer<Form2> splash = new Form2(platform);
        platform.show(*splash);
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);
        // Hidden windows are listed too, so a second Form1 would be found even if it was not
        // shown. The main window of RecordingWindows is a plain QWidget and does not count.
        QList<Form1*> mainWindows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<Form1*>(window))
                mainWindows << main;
        QCOMPARE(mainWindows.size(), 1);
        Form1* main = mainWindows.front();
        QVERIFY(main->isVisible());
        QCOMPARE(main->findChild<QLineEdit*>("Text1")->text(),
                 QString::fromUtf8("miniSDへ移動させるファイルを選択"));
        QCOMPARE(main->findChild<QLineEdit*>("Text2")->text(), "F");
        QCOMPARE(main->findChild<QLabel*>("Label3")->text(),
                 QString::fromUtf8("miniSDに移動させるファイルを選択してください。"));
        QCOMPARE(&platform.mainWindow(), main);
    }
};

QTEST_MAIN(Form2Test)
#include "form2_test.moc"
