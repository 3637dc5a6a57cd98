/*
 * Drives one real window by its controls' object names and checks what the user would see, which
 * files reach a folder standing in for the card, and which boxes were asked for. Around each test
 * function or data row, init() empties the camera folder, resets the fakes and builds a fresh
 * window, and cleanup() drops it. A typical test writes a source file, fills Text1 and Text2,
 * calls execute(), which clicks Command1 and waits for the copy thread, then compares status,
 * timer, boxes and files. The temporary folder and its drive links last for the whole run, so a
 * test that needs a letter unmapped removes its link first. Qt Test runs the slots in the order
 * they are declared, and the first one depends on that.
 */
#include "main_window/live_transfer.h"
#include "main_window/qt/form1.h"
#include "platform/card/posix_file_copy.h"
#include "platform/qt/application_style.h"
#include "platform/qt/card_mapping.h"
#include "platform/qt/japanese_fonts.h"
#include "platform/random/clock_random_source.h"
#include "tests/support/faulty_io.h"
#include "tests/support/scripted_random.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fakes.h"

#include <QAccessible>
#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <future>
#include <memory>
#include <optional>

namespace {

// The boxes a test saw, for comparing with Qt texts.
QStringList shown(const std::vector<std::string>& texts) {
    // Order is kept and no texts give an empty list, so comparing with QStringList() asserts that
    // no such box was shown.
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

// Fails outside the normal outcomes: an exception instead of a CopyOutcome. The using line keeps
// the other overloads of copy visible, which the override below would hide by its name.
class ThrowingCopy : public FileCopy {
public:
    using FileCopy::copy;
    CopyOutcome copy(const std::string&, const std::string&, CopyProgress&) override {
        throw std::runtime_error("out of memory");
    }
};

// A card that takes its time over every chunk.
class SlowCard : public PosixIo {
public:
    // Runs on the copy's thread, so the sleep holds up the copy and not the window.
    ssize_t write(int fd, const void* buffer, size_t size) override {
        // At 40 ms a call, 25 writes take at least a second, time enough for a test to look at the
        // window while it copies.
        QThread::msleep(40);
        return PosixIo::write(fd, buffer, size);
    }
};

// Holds everything the window is built from. Members are initialised from top to bottom and
// destroyed from bottom to top, and both orders matter here.
class Form1Test : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files, folders and links made by one test are still
    // there for the next unless something removes them.
    TempFolder root;
    // Computed from root, so root has to stay declared above it.
    std::filesystem::path camera = root.path() / "card" / "DCIM" / "100KKC24";
    std::unique_ptr<ScriptedRandom> random;
    PosixIo io;
    // Made once in initTestCase(), as is drives; the window and the random source are made anew
    // for each test.
    std::unique_ptr<PosixFileCopy> copy;
    FakeCommonDialog kk;
    RecordingMessageBox messages;
    RecordingProgramEnd end;
    // Read through a lambda at the moment the mapping asks for the mounted volumes, so a test may
    // fill it long after the mapping was built.
    std::vector<Volume> volumes;
    std::unique_ptr<CardMapping> drives;
    // Declared last and so destroyed first, before the services above that were handed to it.
    std::unique_ptr<Form1> form;

    // Searches all descendants of the window by object name. T may be a base class:
    // control<QWidget>("Command1") finds the button too.
    template <typename T> T* control(const char* name) {
        T* found = form->findChild<T*>(name);
        // qFatal ends the whole run, so callers may use the result without testing it for null.
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit* field(const char* name) { return control<QLineEdit>(name); }
    QString status() { return control<QLabel>("Label3")->text(); }
    IntervalTimer* timer() { return control<IntervalTimer>("Timer1"); }
    std::map<std::string, std::string> cameraFolder() { return folderContents(camera); }

    // Writes the file beside the card's folder, not in it, and returns the full path as a user
    // would type it. A second call with the same name replaces the content.
    QString source(const std::string& name, const std::string& content) {
        writeFile(root.path() / name, content);
        return QString::fromStdString((root.path() / name).string());
    }

    // The copy runs on its own thread; the window goes on meanwhile.
    void waitForTheCopy() { QTRY_VERIFY_WITH_TIMEOUT(!form->isCopying(), 20000); }

    // For tests that look only at the outcome. A test that must see the window during the copy
    // clicks the button itself and calls waitForTheCopy() later.
    void execute() {
        // click() returns while the copy may still be running, and does nothing at all on a
        // disabled button.
        control<QPushButton>("Command1")->click();
        waitForTheCopy();
    }

    // Replaces the window with one that uses another copier; the other services stay the same. A
    // test that also needs its own CardMapping has to build the window itself, because *drives is
    // fixed here.
    void rebuild(FileCopy& fileCopy) {
        form = std::make_unique<Form1>(
            PlatformServices{*random, fileCopy, kk, messages, end, *drives});
        form->show();
        // Focus, visibility and key tests need a window that the window system has really put up,
        // not just one that was asked to show.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

private slots:
    // Qt Test calls this once, before the first init(). Style and fonts go in before a window
    // exists, so that all windows are laid out and measured with them.
    void initTestCase() {
        installApplicationStyle();
        installJapaneseFonts();
        std::filesystem::create_directories(camera);
        std::filesystem::create_directories(root.path() / "drives");
        // A drive letter is a link named by the lower-case letter in the drives folder. This one
        // makes "F", the drive field's load value, lead to the card's folder.
        std::filesystem::create_directory_symlink(root.path() / "card",
                                                  root.path() / "drives" / "f");
        // The copier and the mapping get a table over the same folder, so a link the mapping makes
        // for a letter is found by the copy that follows.
        copy = std::make_unique<PosixFileCopy>(DriveTable(root.path() / "drives"), io);
        // The second function takes the place of the folder dialog and returns no folder, as if
        // the user had cancelled it.
        drives = std::make_unique<CardMapping>(
            DriveTable(root.path() / "drives"), messages, [this] { return volumes; },
            [] { return std::optional<std::filesystem::path>(); }, "me");
    }

    // Qt Test calls this before each test function, and again for each data row.
    void init() {
        // Photos of an earlier test would otherwise be counted by cameraFolder(), and would
        // already hold the names scripted below.
        std::filesystem::remove_all(camera);
        std::filesystem::create_directories(camera);
        // Two names, in drawing order: the first attempt gets KC123413.JPG, a second one
        // KC432143.JPG. An attempt that fails on an unmapped letter uses up a name too.
        random = std::make_unique<ScriptedRandom>(drawsFor({"KC123413.JPG", "KC432143.JPG"}));
        kk = FakeCommonDialog();
        // Assigned in place, not made anew: the mapping built once in initTestCase() was given
        // this very object, and its questions must keep arriving here.
        messages = RecordingMessageBox();
        end = RecordingProgramEnd();
        volumes.clear();
        // Last, because the window is built from the random source and the fakes just reset.
        rebuild(*copy);
    }

    // Runs after failed tests as well. The window is gone before the next init() replaces the
    // random source it was built with.
    void cleanup() { form.reset(); }

    // First, while nothing else has looked at pictures: the window's own are built-in formats.
    void buildingTheWindowPagesInNoImagePlugin() {
        std::ifstream maps("/proc/self/maps");
        const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
        // Shows that the process map was really read. An empty text would pass the next check
        // without proving anything.
        QVERIFY(mapped.find("libQt6Widgets") != std::string::npos);
        // A library stays in the map once loaded, so this has to run before a test that could load
        // a picture plugin. On failure the whole map is printed, which names the plugin.
        QVERIFY2(mapped.find("/imageformats/") == std::string::npos, mapped.c_str());
    }

    void opensWithItsLoadValues() {
        QCOMPARE(field("Text1")->text(), QString::fromUtf8("miniSDへ移動させるファイルを選択"));
        QCOMPARE(field("Text2")->text(), "F");
        QCOMPARE(field("Text3")->text(), "");
        QCOMPARE(field("Text4")->text(), "Text4");
        QCOMPARE(field("Text5")->text(), "Text5");
        QCOMPARE(status(), QString::fromUtf8("miniSDに移動させるファイルを選択してください。"));
        // Interval 0 is the resting state: no clearing of the status is pending. After a saved
        // photo it is 5000.
        QCOMPARE(timer()->interval(), 0);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("DORVANTIK　Pelmarok"));
        QCOMPARE(form->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(form->focusWidget(), field("Text1"));
        // The caret before the prompt, as the Windows front end puts it.
        QCOMPARE(field("Text1")->cursorPosition(), 0);
    }

    // Each place is x, y, width and height within the client area, and the row's name is the
    // control's object name.
    void controlsStandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* kind, QRect place, const char* text) {
            QTest::newRow(name) << QString(name) << QString(kind) << place
                                << QString::fromUtf8(text);
        };
        // Covers columns 8 to 208, since 8 + 201 - 1 = 208, and so shares its last column with
        // Command2, which starts at 208.
        row("Text1", "QLineEdit", {8, 8, 201, 18}, "miniSDへ移動させるファイルを選択");
        row("Command2", "QPushButton", {208, 8, 49, 17}, "開く");
        row("Command1", "QPushButton", {96, 40, 73, 33}, "実行");
        row("Label1", "QLabel", {8, 80, 49, 17}, "設定");
        row("Line1", "QFrame", {40, 88, 224, 1}, "");
        row("Label2", "QLabel", {40, 104, 121, 17}, "miniSDのドライブを記入");
        row("Text2", "QLineEdit", {160, 104, 25, 18}, "F");
        row("Label3", "QLabel", {8, 128, 249, 17},
            "miniSDに移動させるファイルを選択してください。");
        // The client area is 147 high, so a control at y = 208 lies wholly below it. The same goes
        // for Text4 and Text5.
        row("Text3", "QLineEdit", {56, 208, 145, 18}, "");
        row("Text4", "QLineEdit", {56, 224, 153, 18}, "Text4");
        row("Text5", "QLineEdit", {56, 240, 57, 18}, "Text5");
    }

    void controlsStandWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        auto* widget = control<QWidget>(name.toUtf8().constData());
        // className() names the nearest class with Q_OBJECT, so a control of a derived class that
        // has its own Q_OBJECT would fail here.
        QCOMPARE(QString(widget->metaObject()->className()), kind);
        QCOMPARE(widget->geometry(), place);
        // Asked for as a property so that one line serves all kinds. A QFrame has no text
        // property; the invalid value turns into "", which is what Line1's row expects.
        QString shown = widget->property("text").toString();
        QCOMPARE(shown, text);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    void windowIsFixedWithTheClientAreaUnderItsMenu() {
        QWidget* client = control<QWidget>("client");
        QCOMPARE(client->size(), QSize(264, 147));
        // QRect::bottom() is the last row inside the rectangle: a menu bar 22 high at the top ends
        // at row 21, and the client area starts at 22.
        QCOMPARE(client->geometry().top(), form->findChild<QMenuBar*>()->geometry().bottom() + 1);
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes make Qt clamp this request, so the client area keeps its
        // size.
        form->resize(400, 400);
        QCOMPARE(client->size(), QSize(264, 147));
        const QColor ground = control<QLabel>("Label3")->palette().color(QPalette::Window);
        QCOMPARE(ground, QColor(128, 255, 255));
        // The palette alone paints nothing: without this flag the label would not fill its own
        // ground.
        QVERIFY(control<QLabel>("Label3")->autoFillBackground());
    }

    // The program's own window, not a dialog, which X11 would make transient for its group.
    void windowIsTheProgramsOwnWithOnlyACloseBox() {
        // Compares the whole type and does not test one bit: Qt::Dialog contains the Qt::Window
        // bit, so a bit test would accept a dialog as well.
        QCOMPARE(form->windowType(), Qt::Window);
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowTitleHint);
    }

    // A larger state that a window manager grants all the same is taken back: the layout does
    // not grow.
    void aMaximisedOrFullScreenStateIsTakenBack_data() {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::newRow("maximised") << Qt::WindowMaximized;
        QTest::newRow("full screen") << Qt::WindowFullScreen;
    }
    void aMaximisedOrFullScreenStateIsTakenBack() {
        QFETCH(Qt::WindowState, state);
        const QSize size = form->size();
        form->setWindowState(state);
        // The window manager may answer a state change later, so the test waits for the state to
        // come back before it compares sizes.
        QTRY_COMPARE(form->windowState(), Qt::WindowNoState);
        QCOMPARE(form->size(), size);
        QCOMPARE(control<QWidget>("client")->size(), QSize(264, 147));
    }

    void workingFieldsAreNeverSeen() {
        for (const char* name : {"Text3", "Text4", "Text5"}) {
            // isVisible() would not do here: these fields are not hidden, only placed outside
            // their parent, and Tab still reaches them. The visible region is what remains after
            // clipping.
            QVERIFY2(field(name)->visibleRegion().isEmpty(), name);
            // Both rectangles are in the client area's coordinates, so they can be compared
            // directly.
            QVERIFY(!control<QWidget>("client")->rect().intersects(field(name)->geometry()));
        }
    }

    void overlapsFollowTheStackingOrder() {
        QWidget* client = control<QWidget>("client");
        // Column 208 belongs to both Text1 and Command2, and the one on top is found.
        QCOMPARE(client->childAt(208, 12), control<QWidget>("Command2"));
        // Label2 covers columns 40 to 160 and Text2 starts at 160, so the shared column must go to
        // the field.
        QCOMPARE(client->childAt(160, 110), control<QWidget>("Text2"));
        // The line crosses Label1 at row 88 and lies above it; at row 84 only the label is there.
        QCOMPARE(client->childAt(45, 88), control<QWidget>("Line1"));
        QCOMPARE(client->childAt(45, 84), control<QWidget>("Label1"));
    }

    void tabVisitsTheFieldsInOrderIncludingTheHiddenOnes() {
        form->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // key clicks below would have no target.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        field("Text1")->setFocus();
        const char* order[] = {"Text2", "Command1", "Command2", "Text3", "Text4", "Text5", "Text1"};
        for (const char* name : order) {
            // Sent to whatever has the focus now, as a keyboard would, so the compare after it
            // catches the first wrong step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
        }
        // The loop ended on Text1, so going back one step must wrap round to the last field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Text5"));
    }

    void enterAndEscapePressNothing() {
        QSignalSpy execute(control<QPushButton>("Command1"), &QPushButton::clicked);
        QSignalSpy open(control<QPushButton>("Command2"), &QPushButton::clicked);
        for (const char* name : {"Text1", "Text2"}) {
            QTest::keyClick(field(name), Qt::Key_Return);
            QTest::keyClick(field(name), Qt::Key_Escape);
        }
        // Counts cannot be negative, so a sum of 0 means that neither button was pressed.
        QCOMPARE(execute.count() + open.count(), 0);
        QVERIFY(form->isVisible());
        QCOMPARE(end.ends, 0);
    }

    // The longest progress the status line shows fits its strip on one line.
    void progressFitsTheStatusLine() {
        auto* label = control<QLabel>("Label3");
        // 64 bits are needed: 999000 megabytes are 999,000,000,000 bytes, far beyond the
        // 4,294,967,295 that 32 bits can hold.
        constexpr std::uint64_t megabyte = 1000 * 1000;
        for (const auto& [done, total] : {std::pair{9999 * megabyte, 9999 * megabyte},
                                          std::pair{999000 * megabyte, 999000 * megabyte}}) {
            // Both phases are measured because their wordings can differ in width.
            for (const auto phase :
                 {CopyProgress::Phase::Writing, CopyProgress::Phase::Verifying}) {
                const QString text = QString::fromStdString(progressText(phase, done, total));
                // Measured in pixels with the label's own font, so the result depends on the style
                // and fonts installed in initTestCase().
                QVERIFY2(label->fontMetrics().horizontalAdvance(text) <=
                             label->contentsRect().width(),
                         qPrintable(text));
            }
        }
        QVERIFY(label->fontMetrics().horizontalAdvance(
                    QString::fromUtf8(anotherCopyPublishingText)) <= label->contentsRect().width());
        // The measure can tell: the wording that named the photo did not fit.
        QVERIFY(label->fontMetrics().horizontalAdvance(
                    QString::fromUtf8("KC123413.JPG を保存しています… 100%（9999 / 9999 MB）")) >
                label->contentsRect().width());
    }

    // As a Windows user presses them: Enter and Space on the focused button.
    void enterAndSpacePressTheFocusedButton() {
        // Text1 still holds its prompt, so pressing Command1 ends in a recorded error, and
        // Command2 opens the fake dialog. Neither leaves a real box waiting for an answer.
        for (const char* name : {"Command1", "Command2"}) {
            auto* button = control<QPushButton>(name);
            QSignalSpy pressed(button, &QPushButton::clicked);
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
                // A key sent while the button is still disabled would be lost, and the count below
                // would be 2 instead of 3.
                QTest::keyClick(button, key);
                // A copy started by 実行 ends before the next press.
                QTRY_VERIFY(control<QPushButton>("Command1")->isEnabled());
            }
            QCOMPARE(pressed.count(), 3);
        }
    }

    void menuHoldsVersionSeparatorAndExit() {
        const QList<QAction*> titles = form->findChild<QMenuBar*>()->actions();
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles[0]->text(), QString::fromUtf8("メニュー"));
        const QList<QAction*> items = titles[0]->menu()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QString::fromUtf8("バージョン情報"));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QString::fromUtf8("終了"));
        for (QAction* item : items) {
            QVERIFY(item->isEnabled() && item->isVisible());
            QVERIFY(item->shortcut().isEmpty());
            // Qt reads '&' in an action's text as the mark of a mnemonic letter, so this asserts
            // that the menu has none.
            QVERIFY(!item->text().contains('&'));
        }
    }

    void openWritesTheChosenFileAndACancelWritesWhatTheDialogKept() {
        const QString chosen = source("hana.jpg", "x");
        // One answer for each press: cancel, choose, cancel.
        kk.answers = {std::nullopt, chosen.toStdString(), std::nullopt};
        control<QPushButton>("Command2")->click();
        // Nothing had been chosen yet, so the cancel writes an empty path over the prompt.
        QCOMPARE(field("Text1")->text(), "");
        control<QPushButton>("Command2")->click();
        QCOMPARE(field("Text1")->text(), chosen);
        field("Text1")->setText("typed");
        control<QPushButton>("Command2")->click();
        // The second cancel puts back the path chosen earlier, and the typed text is lost.
        QCOMPARE(field("Text1")->text(), chosen);
        QCOMPARE(kk.shown, 3);
        QCOMPARE(status(), QString::fromUtf8("miniSDに移動させるファイルを選択してください。"));
        QCOMPARE(timer()->interval(), 0);
    }

    void executePutsThePhotoOnTheCardAndTheTickClearsTheStatus() {
        // randomBytes() is called again with the same arguments for the comparison below, which
        // relies on it returning the same bytes.
        const QString path = source("hana.jpg", randomBytes(300000, 3));
        field("Text1")->setText(path);
        QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
        waitForTheCopy();
        QCOMPARE(shown(messages.errors), QStringList());
        QCOMPARE(status(), QString::fromUtf8("KC123413.JPGという名前で保存しました。"));
        QCOMPARE(timer()->interval(), 5000);
        // The working field holds the path as the drive letter spells it, while the file itself is
        // read through the camera folder.
        QCOMPARE(field("Text3")->text(), "F:\\DCIM\\100KKC24\\KC123413.JPG");
        QCOMPARE(readFile(camera / "KC123413.JPG"), randomBytes(300000, 3));
        // The source path stays until the tick, which is what lets a second press copy the same
        // photo again.
        QCOMPARE(field("Text1")->text(), path);

        // Raises the tick by hand instead of waiting five seconds. It also sets the interval back
        // to 0, so the clearing happens once; the drive field is left alone.
        emit timer()->Timer();
        QCOMPARE(status(), "");
        QCOMPARE(field("Text1")->text(), "");
        QCOMPARE(field("Text2")->text(), "F");
        QCOMPARE(timer()->interval(), 0);
        QVERIFY(control<QLabel>("Label3")->autoFillBackground());
    }

    void aSecondExecuteBeforeTheTickCopiesAgainUnderANewName() {
        field("Text1")->setText(source("hana.jpg", "photo"));
        execute();
        // Text1 still names the photo, because no tick has come between the two presses.
        execute();
        QCOMPARE(status(), QString::fromUtf8("KC432143.JPGという名前で保存しました。"));
        QCOMPARE(timer()->interval(), 5000);
        QCOMPARE(cameraFolder().size(), 2u);
        QCOMPARE(readFile(camera / "KC432143.JPG"), "photo");
    }

    // The column "named" is a piece of the expected error text, enough to tell which cause was
    // reported.
    void aFailedExecuteIsShownAndTheWindowGoesOn_data() {
        QTest::addColumn<QString>("sourceText");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("named");
        // The prompt itself is treated as no choice, just like an empty field.
        QTest::newRow("load text") << QString::fromUtf8("miniSDへ移動させるファイルを選択") << "F"
                                   << QString::fromUtf8("ファイルが選ばれていません。「開く」で");
        QTest::newRow("empty") << ""
                               << "F"
                               << QString::fromUtf8("ファイルが選ばれていません。「開く」で");
        // The card's folder is an empty folder, no mount point: no card is in it.
        QTest::newRow("no card in the drive")
            << "photo"
            << "F"
            << QString::fromUtf8("ドライブ F（") +
                   QString::fromStdString((root.path() / "card").string());
        QTest::newRow("unmapped drive") << "photo"
                                        << "Q" << QString::fromUtf8("ドライブ Q");
    }

    void aFailedExecuteIsShownAndTheWindowGoesOn() {
        QFETCH(QString, sourceText);
        QFETCH(QString, drive);
        QFETCH(QString, named);
        // "photo" stands for a real file, which can only be written once the test runs. For drive
        // F the DCIM folder is removed as well, leaving the link pointing at an empty folder; the
        // next init() makes it again.
        if (sourceText == "photo") {
            sourceText = source("hana.jpg", "photo");
            if (drive == "F")
                std::filesystem::remove_all(camera.parent_path());
        }
        // Taken after the removal above, so the comparison below shows whether the failed attempt
        // itself changed anything on the card.
        const auto cardBefore = treeContents(root.path() / "card");
        field("Text1")->setText(sourceText);
        field("Text2")->setText(drive);
        execute();
        QCOMPARE(shown(messages.errors).size(), 1);
        QVERIFY2(shown(messages.errors)[0].contains(named), qPrintable(shown(messages.errors)[0]));
        QCOMPARE(status(), QString::fromUtf8("miniSDに移動させるファイルを選択してください。"));
        QCOMPARE(timer()->interval(), 0);
        QCOMPARE(field("Text1")->text(), sourceText);
        QCOMPARE(field("Text2")->text(), drive);
        QCOMPARE(treeContents(root.path() / "card"), cardBefore);
        QVERIFY(form->isVisible());
        QCOMPARE(end.ends, 0);
        // The wait cursor has to be taken off on the failing path too.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The earlier confirmation's clear would empty the path the user is correcting.
    void aFailureSoonAfterASuccessStopsThePendingClear() {
        field("Text1")->setText(source("hana.jpg", "photo"));
        execute();
        // Makes sure a clearing really is pending; otherwise the 0 below would prove nothing.
        QCOMPARE(timer()->interval(), 5000);
        // No file has this name, so the second attempt fails at its source.
        const QString mistyped = QString::fromStdString((root.path() / "hana.jgp").string());
        field("Text1")->setText(mistyped);
        execute();
        QCOMPARE(shown(messages.errors).size(), 1);
        QCOMPARE(timer()->interval(), 0);
        // The earlier confirmation goes at once, though the tick that would have cleared it has
        // been stopped.
        QCOMPARE(status(), "");
        QCOMPARE(field("Text1")->text(), mistyped);
    }

    // A second press would make a duplicate, so the photo is confirmed and the doubt told.
    void aPhotoTheCardDidNotConfirmIsSavedWithAWarning() {
        FaultyIo doubtfulCard;
        // The fault leaves the photo in place with its full content, as the read below shows, so
        // the outcome counts as saved and not as failed.
        doubtfulCard.publishedFlushFault = Fault::Io;
        PosixFileCopy doubtfulCopy(DriveTable(root.path() / "drives"), doubtfulCard);
        rebuild(doubtfulCopy);
        field("Text1")->setText(source("hana.jpg", "photo"));
        execute();
        QCOMPARE(shown(messages.errors), QStringList());
        QCOMPARE(shown(messages.warnings).size(), 1);
        QVERIFY2(shown(messages.warnings)[0].contains("KC123413.JPG"),
                 qPrintable(shown(messages.warnings)[0]));
        QCOMPARE(status(), QString::fromUtf8("KC123413.JPGという名前で保存しました。"));
        QCOMPARE(timer()->interval(), 5000);
        QCOMPARE(readFile(camera / "KC123413.JPG"), "photo");
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void anUnmappedLetterIsMappedToAPhonesCardInOneAnswer_data() {
        QTest::addColumn<int>("cards");
        // Where the letter's link points: "" none, "dangling", "empty", a mount point without
        // its card, or "pictures", a folder of the computer's.
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("answer"); // the card picked, or -1 for いいえ
        QTest::newRow("one card, yes") << 1 << "" << 0;
        QTest::newRow("one card, no") << 1 << "" << -1;
        QTest::newRow("link to a card not inserted, yes") << 1 << "dangling" << 0;
        QTest::newRow("link to an empty mount point, yes") << 1 << "empty" << 0;
        QTest::newRow("link to an empty mount point, no") << 1 << "empty" << -1;
        QTest::newRow("link to a folder that is no card, yes") << 1 << "pictures" << 0;
        QTest::newRow("link to a folder that is no card, no") << 1 << "pictures" << -1;
        // The answer is an index among the cards offered, so 1 is the second.
        QTest::newRow("two cards, the second") << 2 << "" << 1;
        QTest::newRow("two cards, no") << 2 << "" << -1;
    }

    void anUnmappedLetterIsMappedToAPhonesCardInOneAnswer() {
        QFETCH(int, cards);
        QFETCH(QString, link);
        QFETCH(int, answer);
        const auto letter = root.path() / "drives" / "g";
        // Removes the link itself and not the folder it leads to, and is content when there is
        // none. The row before may have left one.
        std::filesystem::remove(letter);
        if (link == "dangling")
            std::filesystem::create_directory_symlink(root.path() / "unplugged", letter);
        if (link == "empty") {
            std::filesystem::create_directories(root.path() / "mnt");
            std::filesystem::create_directory_symlink(root.path() / "mnt", letter);
        }
        if (link == "pictures") {
            std::filesystem::create_directories(root.path() / "pictures");
            writeFile(root.path() / "pictures" / "hana.jpg", "not a card");
            std::filesystem::create_directory_symlink(root.path() / "pictures", letter);
        }
        // A volume with no camera folder at its top, so it must not be offered. It also shifts the
        // cards by one: card 0 is volumes[1].
        volumes = {{root.path(), "ROOT"}};
        for (const char* label : {"MINISD", "SPARE"}) {
            const auto mountPoint = root.path() / "media" / label;
            std::filesystem::remove_all(mountPoint);
            std::filesystem::create_directories(mountPoint / "DCIM" / "100KKC24");
            // Both folders are made, but only the first "cards" of them are mounted. With one card
            // the size is 1 for MINISD, which is added, then 2 for SPARE, which is not.
            if (static_cast<int>(volumes.size()) <= cards)
                volumes.push_back({mountPoint, label});
        }
        messages.answers = {answer >= 0 ? std::optional<int>(answer) : std::nullopt};
        field("Text1")->setText(source("hana.jpg", "photo"));
        field("Text2")->setText("g");
        execute();

        QCOMPARE(shown(messages.questions).size(), 1);
        // A single card is offered by name in a yes or no question; two come as a list to pick
        // from.
        if (cards == 1)
            QCOMPARE(shown(messages.questions)[0],
                     QString::fromUtf8("ドライブ g として「MINISD（%1）」を使いますか？")
                         .arg(QString::fromStdString(volumes[1].mountPoint.string())));
        else
            QCOMPARE(messages.lists.at(0).size(), std::size_t(2));
        if (answer >= 0) {
            // One is added for the volume without a camera folder: answer 1 gives volumes[2],
            // SPARE.
            const auto card = volumes[static_cast<std::size_t>(answer) + 1].mountPoint;
            QCOMPARE(shown(messages.errors), QStringList());
            // An earlier link that led nowhere useful is replaced by one to the card.
            QCOMPARE(std::filesystem::read_symlink(letter), card);
            // The first name was drawn for the attempt that found the letter unmapped.
            QCOMPARE(readFile(card / "DCIM" / "100KKC24" / "KC432143.JPG"), "photo");
            QCOMPARE(status(), QString::fromUtf8("KC432143.JPGという名前で保存しました。"));
        } else {
            QCOMPARE(shown(messages.errors).size(), 1);
            QVERIFY2(shown(messages.errors)[0].contains(QString::fromUtf8("ドライブ g")),
                     qPrintable(shown(messages.errors)[0]));
            // symlink_status looks at the link and not its target, so a dangling link counts as
            // present. After a "no", a link that was there stays and none is made.
            QCOMPARE(std::filesystem::is_symlink(std::filesystem::symlink_status(letter)),
                     !link.isEmpty());
            QVERIFY(treeContents(root.path() / "media").count("MINISD/DCIM/100KKC24") == 1);
            // Two cards with three folders each: the card, DCIM and 100KKC24. Six entries mean
            // that nothing was written, as long as no earlier test has put another folder under
            // media.
            QCOMPARE(treeContents(root.path() / "media").size(), 6u);
        }
    }

    void aSourcesUnmappedLetterIsTheOneOffered_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: the photo comes from that card") << true;
        QTest::newRow("no: the answer names the source's drive") << false;
    }

    // The source typed with a letter that names nothing, the drive field naming the card: the
    // question maps the source's letter, and drive F stays as it was.
    void aSourcesUnmappedLetterIsTheOneOffered() {
        QFETCH(bool, yes);
        const auto letter = root.path() / "drives" / "g";
        std::filesystem::remove(letter);
        const auto other = root.path() / "media" / "OTHER";
        std::filesystem::remove_all(other);
        std::filesystem::create_directories(other / "DCIM" / "100KKC24");
        std::filesystem::create_directories(other / "写真");
        writeFile(other / "写真" / "hana.jpg", "photo on the other card");
        volumes = {{other, "OTHER"}};
        messages.answers = {yes ? std::optional<int>(0) : std::nullopt};
        // A Windows path with a capital letter, though the link on disk is named "g". The question
        // repeats the letter as typed.
        field("Text1")->setText(QString::fromUtf8("G:\\写真\\hana.jpg"));
        field("Text2")->setText("F");
        execute();

        QCOMPARE(shown(messages.questions),
                 QStringList{QString::fromUtf8("ドライブ G として「OTHER（%1）」を使いますか？")
                                 .arg(QString::fromStdString(other.string()))});
        QCOMPARE(std::filesystem::read_symlink(root.path() / "drives" / "f"), root.path() / "card");
        if (yes) {
            QCOMPARE(shown(messages.errors).join("\n"), QString());
            QCOMPARE(std::filesystem::read_symlink(letter), other);
            // The first name went to the attempt that found G unmapped. The photo is read from the
            // other card and lands on drive F's.
            QCOMPARE(cameraFolder(), (std::map<std::string, std::string>{
                                         {"KC432143.JPG", "photo on the other card"}}));
        } else {
            QCOMPARE(shown(messages.errors).size(), 1);
            QVERIFY2(shown(messages.errors)[0].startsWith(
                         QString::fromUtf8("ファイル「G:\\写真\\hana.jpg」のドライブ G が")),
                     qPrintable(shown(messages.errors)[0]));
            QVERIFY(!std::filesystem::is_symlink(std::filesystem::symlink_status(letter)));
            QCOMPARE(cameraFolder(), (std::map<std::string, std::string>{}));
        }
    }

    // The configuration folder cannot be written: the card chosen takes the photo all the same,
    // the user is told that the letter is not remembered, and is not asked again in this run.
    void aLetterThatCannotBeRememberedStillTakesThePhoto() {
        // A plain file in the way: no folder can be made below it, whatever rights the user
        // running the test has.
        const auto blocked = root.path() / "blocked";
        writeFile(blocked, "a file where the configuration folder would be");
        const auto card = root.path() / "media" / "UNREMEMBERED";
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card / "DCIM" / "100KKC24");
        volumes = {{card, "UNREMEMBERED"}};
        PosixFileCopy blockedCopy(DriveTable(blocked / "drives"), io);
        CardMapping blockedMapping(
            DriveTable(blocked / "drives"), messages, [this] { return volumes; },
            [] { return std::optional<std::filesystem::path>(); }, "me");
        // Built by hand because rebuild() would hand over the shared mapping, which can write its
        // links.
        form = std::make_unique<Form1>(
            PlatformServices{*random, blockedCopy, kk, messages, end, blockedMapping});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A single answer, meant for the single question expected in the whole test.
        messages.answers = {0};
        field("Text1")->setText(source("hana.jpg", "photo"));
        field("Text2")->setText("q");
        execute();

        QCOMPARE(shown(messages.questions).size(), 1);
        QCOMPARE(shown(messages.errors), QStringList());
        QCOMPARE(shown(messages.warnings).size(), 1);
        QVERIFY2(shown(messages.warnings)[0].startsWith(
                     QString::fromUtf8("ドライブ q として選んだminiSDを覚えておけませんでした。"
                                       "設定のフォルダー「%1」に書き込めないためです。")
                         .arg(QString::fromStdString((blocked / "drives").string()))),
                 qPrintable(shown(messages.warnings)[0]));
        QCOMPARE(readFile(card / "DCIM" / "100KKC24" / "KC432143.JPG"), "photo");
        QCOMPARE(status(), QString::fromUtf8("KC432143.JPGという名前で保存しました。"));

        // A new script, because the first run has drawn both of its names.
        random = std::make_unique<ScriptedRandom>(drawsFor({"KC111111.JPG"}));
        // The window is new, but the copier and the mapping are the same objects, so the letter is
        // remembered outside the window.
        form = std::make_unique<Form1>(
            PlatformServices{*random, blockedCopy, kk, messages, end, blockedMapping});
        field("Text1")->setText(source("hana.jpg", "photo"));
        field("Text2")->setText("q");
        execute();
        // The count covers both runs: still 1, so the second was not asked.
        QCOMPARE(shown(messages.questions).size(), 1);
        QCOMPARE(readFile(card / "DCIM" / "100KKC24" / "KC111111.JPG"), "photo");
        // The window goes while the local copier and mapping it was built with still exist.
        form.reset();
    }

    void aMountThatDoesNotAnswerIsLeftOutAndNamedWhenNoCardIsFound_data() {
        QTest::addColumn<bool>("withACard");
        QTest::newRow("the only one") << false;
        QTest::newRow("beside a card") << true;
    }

    // The search looks at each mount on a thread of its own, within a time limit; the window
    // answers meanwhile, and a mount still silent at the limit is left out.
    void aMountThatDoesNotAnswerIsLeftOutAndNamedWhenNoCardIsFound() {
        QFETCH(bool, withACard);
        // This mount gets a camera folder too, so it would pass for a card if it answered. Only
        // its silence can keep it out.
        const auto stopped = root.path() / "media" / "STOPPED";
        const auto card = root.path() / "media" / "MINISD";
        for (const auto& mountPoint : {stopped, card})
            std::filesystem::create_directories(mountPoint / "DCIM" / "100KKC24");
        std::promise<void> driverStopped;
        CardMapping patient(
            DriveTable(root.path() / "drives"), messages,
            [&] {
                std::vector<Volume> mounted{{stopped, "STOPPED"}};
                if (withACard)
                    mounted.push_back({card, "MINISD"});
                return mounted;
            },
            [] { return std::optional<std::filesystem::path>(); }, "me",
            [stopped,
             answer = driverStopped.get_future().share()](const std::filesystem::path& folder) {
                // Waits until the promise is fulfilled, well past the 300 ms limit. The lambda
                // holds its own copies of the path and the shared future, because a thread left
                // behind by the search may still use them after this test's locals are gone.
                if (folder == stopped)
                    answer.wait();
                // Other mounts get the real look, so MINISD is recognised by its camera folder.
                return lookAtMount(folder);
            },
            std::chrono::milliseconds(300));
        form =
            std::make_unique<Form1>(PlatformServices{*random, *copy, kk, messages, end, patient});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        std::filesystem::remove(root.path() / "drives" / "k");
        field("Text1")->setText(source("hana.jpg", "photo"));
        field("Text2")->setText("k");
        // Clicked directly, because the next line checks that the window already counts as copying
        // while the mounts are being searched.
        control<QPushButton>("Command1")->click();
        QVERIFY(form->isCopying());
        waitForTheCopy();
        // Only after the copy has ended, which shows that the window did not need this answer. It
        // also lets the waiting thread finish.
        driverStopped.set_value();

        if (withACard) {
            QCOMPARE(
                shown(messages.questions),
                QStringList{QString::fromUtf8("ドライブ k として「MINISD（%1）」を使いますか？")
                                .arg(QString::fromStdString(card.string()))});
        } else {
            QCOMPARE(
                shown(messages.questions),
                QStringList{QString::fromUtf8(
                                "ドライブ k として使う電話のminiSDが見つかりませんでした。「%1」"
                                "は応答しないため、調べられませんでした。ドライブ k として使"
                                "うminiSDのフォルダーを選びますか？")
                                .arg(QString::fromStdString(stopped.string()))});
        }
        // No answer was scripted, so the letter stays unmapped and the attempt ends with the error
        // for drive k.
        QCOMPARE(shown(messages.errors).size(), 1);
        QVERIFY(shown(messages.errors)[0].startsWith(QString::fromUtf8("ドライブ k が")));
    }

    void withNoCardFoundTheLetterMapsToTheFolderChosen_data() {
        QTest::addColumn<QString>("chosen"); // below the card's folder
        QTest::addColumn<bool>("mapped");
        // Paths are relative to the "chosen" folder. In the refused case only CARD/DCIM is
        // created, so there is no camera folder to find.
        QTest::newRow("the card") << "CARD" << true;
        // As a user may pick it: its card is meant.
        QTest::newRow("its camera folder") << "CARD/DCIM/100KKC24" << true;
        QTest::newRow("a folder with no camera folder") << "CARD/DCIM" << false;
    }

    // No phone's card mounted: the question offers the folder dialog, and the folder chosen
    // there maps the letter, and the same click goes on; a folder that is no phone's card is
    // refused, and the letter left unmapped, so that the question comes again.
    void withNoCardFoundTheLetterMapsToTheFolderChosen() {
        QFETCH(QString, chosen);
        QFETCH(bool, mapped);
        const auto top = root.path() / "chosen";
        const auto card = top / "CARD";
        std::filesystem::remove_all(top);
        std::filesystem::create_directories(mapped ? card / "DCIM" / "100KKC24" : card / "DCIM");
        std::filesystem::remove(root.path() / "drives" / "k");
        // No volume is mounted, and the real folder dialog is used in place of the stub that
        // returns nothing.
        CardMapping choosing(
            DriveTable(root.path() / "drives"), messages, [] { return std::vector<Volume>(); },
            chooseCardFolder, "me");
        form =
            std::make_unique<Form1>(PlatformServices{*random, *copy, kk, messages, end, choosing});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QString picked = QString::fromStdString((top / chosen.toStdString()).string());
        QString dialogTitle;
        QTimer answerer;
        // The dialog runs its own event loop inside execute(), so only something driven by that
        // loop, such as this timer, can answer it. Ticks that find no file dialog do nothing.
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            dialogTitle = dialog->windowTitle();
            dialog->setDirectory(picked);
            // QFileDialog::accept() is protected, but it is public in QDialog. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        answerer.start(50);
        // Accepts the offer to choose a folder.
        messages.answers = {0};
        field("Text1")->setText(source("hana.jpg", "photo"));
        field("Text2")->setText("k");
        execute();
        answerer.stop();
        // Qt's next dialog starts where the last one was, and the card may stop answering.
        const QString next = QFileDialog().directory().absolutePath();
        QVERIFY2(!next.startsWith(QString::fromStdString(top.string())), qPrintable(next));

        QCOMPARE(shown(messages.questions),
                 QStringList{QString::fromUtf8(
                     "ドライブ k として使う電話のminiSDが見つかりませんでした。ドライブ k "
                     "として使うminiSDのフォルダーを選びますか？")});
        QCOMPARE(dialogTitle, QString::fromUtf8("miniSDのフォルダーを選んでください"));
        const auto letter = root.path() / "drives" / "k";
        if (mapped) {
            QCOMPARE(shown(messages.errors), QStringList());
            // Picking the camera folder inside it still links the letter to the top of the card.
            QCOMPARE(std::filesystem::read_symlink(letter), card);
            QCOMPARE(readFile(card / "DCIM" / "100KKC24" / "KC432143.JPG"), "photo");
        } else {
            QCOMPARE(shown(messages.errors),
                     QStringList{QString::fromUtf8("選んだフォルダー「%1」には、電話のカメラのフォ"
                                                   "ルダー（DCIM\\100KKC24）がありません。電話の"
                                                   "miniSDのフォルダーを選んでください。")
                                     .arg(picked)});
            QVERIFY(!std::filesystem::is_symlink(std::filesystem::symlink_status(letter)));
            // Nothing written into it.
            QCOMPARE(treeContents(top).size(), 2u);
        }
    }

    void aLongCopyShowsProgressAndStartsNothingElse() {
        SlowCard slowCard;
        PosixFileCopy slowCopy(DriveTable(root.path() / "drives"), slowCard);
        rebuild(slowCopy);
        // 31,457,280 bytes, so that the copy needs many slowed writes. In pieces of 1 MiB, for
        // example, it would sleep 30 times 40 ms, or 1.2 seconds.
        const std::string content = randomBytes(30 << 20, 8);
        field("Text1")->setText(source("large.jpg", content));
        QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
        QVERIFY(form->isCopying());
        // The clicked button is disabled: the focus must not pass to a working field out of sight.
        QCOMPARE(form->focusWidget(), form.get());
        QVERIFY(!control<QPushButton>("Command1")->isEnabled());
        QVERIFY(!control<QPushButton>("Command2")->isEnabled());
        QVERIFY(field("Text1")->isReadOnly());
        QVERIFY(field("Text2")->isReadOnly());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The button is disabled now, so this click must start nothing; the single file compared
        // below confirms it.
        QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(status().contains(QString::fromUtf8("保存しています… ")), 5000);
        QVERIFY2(status().contains(QString::fromUtf8(" MB）")), qPrintable(status()));
        waitForTheCopy();
        QCOMPARE(status(), QString::fromUtf8("KC123413.JPGという名前で保存しました。"));
        QCOMPARE(cameraFolder(), (std::map<std::string, std::string>{{"KC123413.JPG", content}}));
        QVERIFY(control<QPushButton>("Command1")->isEnabled());
        // The focus comes back to the button that lost it when it was disabled.
        QCOMPARE(form->focusWidget(), control<QWidget>("Command1"));
        QVERIFY(!field("Text1")->isReadOnly());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void escapeOrACloseRequestCancelsACopy_data() {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Escape") << false;
        QTest::newRow("close request") << true;
    }

    void escapeOrACloseRequestCancelsACopy() {
        QFETCH(bool, byClosing);
        SlowCard slowCard;
        PosixFileCopy slowCopy(DriveTable(root.path() / "drives"), slowCard);
        rebuild(slowCopy);
        field("Text1")->setText(source("large.jpg", randomBytes(30 << 20, 9)));
        control<QPushButton>("Command1")->click();
        // Cancelling waits for the progress text, so that it meets a copy already under way and
        // not one about to start.
        QTRY_VERIFY_WITH_TIMEOUT(status().contains(QString::fromUtf8("保存しています")), 5000);
        // close() returns false because the request is refused while the copy runs. It is kept,
        // though: the window goes once the cancelled copy has ended, as the visibility check below
        // shows.
        if (byClosing)
            QVERIFY(!form->close());
        else
            QTest::keyClick(form.get(), Qt::Key_Escape);
        waitForTheCopy();
        // The part already written is gone as well.
        QCOMPARE(cameraFolder(), (std::map<std::string, std::string>{}));
        QCOMPARE(shown(messages.errors), QStringList());
        QCOMPARE(form->isVisible(), !byClosing);
        if (!byClosing)
            QCOMPARE(status(), QString::fromUtf8("保存を取り消しました。"));
    }

    // An empty text marks a drop that must be refused.
    void aFileDroppedOnTheSourceFieldGivesItsPath_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("text");
        QTest::newRow("a local file, Japanese and percent-encoded")
            << QStringList{"file:///tmp/%E5%86%99%E7%9C%9F/%E8%8A%B1%20no.1.jpg"}
            << QString::fromUtf8("/tmp/写真/花 no.1.jpg");
        QTest::newRow("several files: the first")
            << QStringList{"file:///tmp/a.jpg", "file:///tmp/b.jpg"} << "/tmp/a.jpg";
        QTest::newRow("a remote file is refused")
            << QStringList{"https://example.com/a.jpg"} << QString();
        QTest::newRow("no file at all is refused") << QStringList{} << QString();
    }

    void aFileDroppedOnTheSourceFieldGivesItsPath() {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QLineEdit* source = field("Text1");
        const QString before = source->text();
        QMimeData data;
        if (urls.isEmpty())
            data.setText("plain text");
        else {
            QList<QUrl> list;
            // fromEncoded keeps the percent signs as encoding, so %20 arrives in the path as a
            // space.
            for (const QString& url : urls)
                list << QUrl::fromEncoded(url.toUtf8());
            data.setUrls(list);
        }
        const QPoint at = source->rect().center();
        // The event is built by hand and sent straight to the field, with the position in the
        // field's own coordinates.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source, &enter);
        QCOMPARE(enter.isAccepted(), !text.isEmpty());
        // A real drag would not drop after a refused entry. Sending the drop regardless checks
        // that its handler refuses on its own.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source, &drop);
        QCOMPARE(drop.isAccepted(), !text.isEmpty());
        QCOMPARE(source->text(), text.isEmpty() ? before : text);
    }

    // Named controls for a screen reader; the working fields below the window are not offered.
    void screenReadersSeeTheVisibleControlsByName() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window != nullptr);
        QCOMPARE(window->text(QAccessible::Name), QString::fromUtf8("DORVANTIK　Pelmarok"));
        QAccessibleInterface* client =
            QAccessible::queryAccessibleInterface(form->findChild<QWidget*>("client"));
        QVERIFY(client != nullptr);
        QStringList named;
        for (int i = 0; i < client->childCount(); ++i) {
            QAccessibleInterface* child = client->child(i);
            // The two calls must be each other's inverse, or a screen reader loses its place among
            // the children.
            QCOMPARE(client->indexOfChild(child), i);
            // Labels and the line are skipped. A working field offered by mistake would add an
            // entry and fail the comparison.
            if (child->role() == QAccessible::EditableText || child->role() == QAccessible::Button)
                named << child->object()->objectName() + "=" + child->text(QAccessible::Name);
        }
        // Makes the comparison independent of the order in which the children are listed.
        named.sort();
        QCOMPARE(named, (QStringList{QString::fromUtf8("Command1=実行"),
                                     QString::fromUtf8("Command2=開く"),
                                     QString::fromUtf8("Text1=miniSDへ移動させるファイル"),
                                     QString::fromUtf8("Text2=miniSDのドライブを記入")}));
    }

    // The window is a window, and the status line a status whose name is what it says; a
    // screen reader hears its changes (the e2e test at_spi_status_e2e listens for them).
    void theStatusLineIsAStatusForScreenReaders() {
        QCOMPARE(QAccessible::queryAccessibleInterface(form.get())->role(), QAccessible::Window);
        QLabel* statusLine = control<QLabel>("Label3");
        // Fetched before the copy and read after it, so the name has to follow the label's text.
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(statusLine);
        QCOMPARE(status->role(), QAccessible::StatusBar);
        field("Text1")->setText(source("hana.jpg", "photo"));
        execute();
        QCOMPARE(status->text(QAccessible::Name),
                 QString::fromUtf8("KC123413.JPGという名前で保存しました。"));
    }

    void anUnexpectedFailureIsShownToo() {
        ThrowingCopy failing;
        rebuild(failing);
        // The source field still holds its prompt, which does not matter because this copier
        // throws whatever it is given. The exception has to be brought over from the copy's
        // thread: one that escapes a thread ends the program.
        execute();
        QCOMPARE(shown(messages.errors).size(), 1);
        QVERIFY(shown(messages.errors)[0].contains("out of memory"));
        QVERIFY(form->isVisible());
    }

    void versionInformationShowsTwoBoxesAndChangesNothing() {
        // A saved photo first, so that there is a status and a pending tick which the version
        // boxes could disturb.
        field("Text1")->setText(source("hana.jpg", "photo"));
        execute();
        const QString shownStatus = status();
        control<QAction>("mnubazo")->trigger();
        QCOMPARE(shown(messages.boxes), QStringList({QString::fromUtf8("DORVANTIK　Pelmarok"),
                                                     "http://www.dorvantik.example/"}));
        QCOMPARE(status(), shownStatus);
        QCOMPARE(timer()->interval(), 5000);
        QCOMPARE(field("Text2")->text(), "F");
        QCOMPARE(end.ends, 0);
    }

    void exitEndsTheProgram() {
        control<QAction>("mnusyuu")->trigger();
        // The fake only counts the request, so the test process goes on.
        QCOMPARE(end.ends, 1);
        QCOMPARE(shown(messages.boxes), QStringList());
    }
};

// Supplies main() with a QApplication. The include after it is needed because a class with
// Q_OBJECT is defined in this source file, and its generated code has to be compiled along with
// it.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
