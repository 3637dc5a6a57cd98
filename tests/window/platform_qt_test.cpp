/*
 * Checks the Qt side of the platform: message boxes, the open dialog, Japanese texts and fonts,
 * and the interval timer. Boxes and dialogs block their caller in an event loop of their own, so a
 * test first hands whenModalShows a check, then makes the blocking call. The check runs inside
 * that loop, copies what it needs into the test's locals and closes the window; the comparisons
 * mostly follow once the call has returned. A check that left its window open would keep the test
 * waiting.
 */
#include "platform/qt/interval_timer.h"
#include "platform/qt/japanese_fonts.h"
#include "platform/qt/japanese_translation.h"
#include "platform/qt/qt_common_dialog.h"
#include "platform/qt/qt_message_box.h"
#include "tests/support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

namespace {

// Runs the check on the modal window once it is up, then closes it the way the check says.
void whenModalShows(std::function<void(QWidget*)> check) {
    // Nothing runs until an event loop does, normally the one of the modal window opened next. If
    // no modal window is up yet, it looks again every 10 ms. The check is captured by value, as
    // this function has returned by then.
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            QTimer::singleShot(10, [check] { whenModalShows(check); });
            return;
        }
        check(modal);
    });
}

// A path typed into the dialog's name field, then Open, as a user does.
void typeAndOpen(QWidget* modal, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    // This is the name Qt's own file dialog gives its field; a native system dialog has no such
    // child.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name != nullptr);
    name->setText(path);
    // QFileDialog declares accept protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own handling of the typed path still runs.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace

class PlatformQtTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxesHaveOneOkButtonAndTheProgramsTitle() {
        QtMessageBox messages;
        for (const bool error : {false, true}) {
            QString title, text;
            QMessageBox::Icon icon{};
            int buttons = 0;
            // Capturing locals by reference is sound here because the show call below does not
            // return until the box is closed.
            whenModalShows([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box != nullptr);
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = static_cast<int>(box->buttons().size());
                box->buttons().front()->click();
            });
            if (error)
                messages.showError("message");
            else
                messages.show("message");
            QCOMPARE(title, "Pelmarok");
            QCOMPARE(text, "message");
            QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
            QCOMPARE(buttons, 1);
        }
    }

    // Also when no window is active, as between the two version boxes.
    void everyBoxIsOwnedByTheMainWindow() {
        QWidget other;
        other.show();
        QWidget main;
        // Both windows are plain widgets; the object name is what marks this one as the main
        // window.
        main.setObjectName("Form1");
        main.show();
        QtMessageBox messages;
        for (const bool activeWindow : {true, false}) {
            if (activeWindow)
                QApplication::setActiveWindow(&other);
            else
                QApplication::setActiveWindow(nullptr);
            // Emptied for each round, so an owner found in the first round cannot pass for one in
            // the second.
            QWidget* owner = nullptr;
            whenModalShows([&](QWidget* modal) {
                owner = modal->parentWidget();
                qobject_cast<QMessageBox*>(modal)->buttons().front()->click();
            });
            messages.show("DORVANTIK　Pelmarok");
            QCOMPARE(owner, &main);
            whenModalShows([&](QWidget* modal) {
                owner = modal->parentWidget();
                qobject_cast<QMessageBox*>(modal)->buttons().back()->click();
            });
            messages.ask("question");
            QCOMPARE(owner, &main);
        }
    }

    // As on Windows, Ctrl+C in a box copies its text, to paste the cause into a mail.
    void ctrlCCopiesAMessageBoxsText() {
        QtMessageBox messages;
        // Cleared first, so text left by an earlier copy cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        QString copied;
        whenModalShows([&](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            qobject_cast<QMessageBox*>(modal)->buttons().front()->click();
        });
        messages.showError("ドライブ G が見つかりません。");
        QVERIFY2(copied.startsWith("---------------------------\nPelmarok\n") &&
                     copied.contains(QString::fromUtf8("ドライブ G が見つかりません。")),
                 qPrintable(copied));
    }

    // A path with a folder name longer than the screen is wide still shows whole, wrapped, and
    // is copied as it is.
    void aLongPathWrapsWithinItsBox() {
        // The path has 914 characters (9 + 600 + 1 + 300 + 4) and no spaces, so wrapping at words
        // alone could not fit it: the lines have to break inside the folder name.
        const QString path = "/home/me/" + QString(600, u'b') + "/" + QString(300, u'c') + ".jpg";
        const QString message =
            QString::fromUtf8("ファイル「") + path + QString::fromUtf8("」が見つかりません。");
        QtMessageBox messages;
        for (const bool question : {false, true}) {
            int widest = 0, labelWidth = 0;
            QString copied;
            whenModalShows([&](QWidget* modal) {
                // Qt's internal name for the label that holds a message box's text.
                auto* label = modal->findChild<QLabel*>("qt_msgbox_label");
                QVERIFY(label != nullptr);
                // For a wrapped label this is the width of its longest piece that cannot be
                // broken. If it exceeds the label's real width, part of the text is cut off.
                widest = label->minimumSizeHint().width();
                labelWidth = label->width();
                QTest::keyClick(modal, Qt::Key_C, Qt::ControlModifier);
                copied = QGuiApplication::clipboard()->text();
                qobject_cast<QMessageBox*>(modal)->buttons().back()->click();
            });
            if (question)
                messages.ask(message.toStdString());
            else
                messages.showError(message.toStdString());
            QVERIFY2(
                widest <= labelWidth,
                qPrintable(
                    QString("a line of %1 pixels in a label of %2").arg(widest).arg(labelWidth)));
            // The copied text must hold the message unchanged, so anything put in to allow line
            // breaks may not reach the clipboard.
            QVERIFY2(copied.contains(message), qPrintable(copied));
        }
    }

    void theOpenDialogKeepsItsFileNameAcrossACancel() {
        TempFolder folder;
        const auto photo = folder.path() / "hana.jpg";
        // The file has to exist before the dialog opens, since the dialog accepts existing files
        // only.
        writeFile(photo, "x");
        QtCommonDialog kk;
        QCOMPARE(kk.FileName(), std::string());

        whenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            // Either no filter or Qt's default one, so files of all kinds can be picked.
            QVERIFY(dialog->nameFilters().join("").isEmpty() ||
                    dialog->nameFilters() == QStringList{"All Files (*)"});
            typeAndOpen(dialog, QString::fromStdString(photo.string()));
        });
        kk.ShowOpen();
        QCOMPARE(kk.FileName(), photo.string());

        whenModalShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        kk.ShowOpen();
        // The second call was cancelled, and the name from the first is still there.
        QCOMPARE(kk.FileName(), photo.string());
    }

    void theOpenDialogStartsInPicturesThenWhereTheLastFileWas() {
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        // With this unset, the user's folder settings are looked up under HOME, so the real user's
        // choice of a pictures folder cannot leak into the test.
        qunsetenv("XDG_CONFIG_HOME");
        const QString homeText = QString::fromStdString(home.path().string());
        QtCommonDialog kk;
        QCOMPARE(kk.startFolder(), homeText);
        std::filesystem::create_directories(home.path() / "Pictures");
        // The same object gave the home folder a moment ago, so the start folder must be worked
        // out at each call and not kept from construction.
        QCOMPARE(kk.startFolder(), homeText + "/Pictures");

        std::filesystem::create_directories(home.path() / "trip");
        writeFile(home.path() / "trip" / "hana.jpg", "x");
        QString shownIn;
        whenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            // Read before the path is typed, while the dialog is still where it opened.
            shownIn = dialog->directory().absolutePath();
            typeAndOpen(dialog, homeText + "/trip/hana.jpg");
        });
        kk.ShowOpen();
        QCOMPARE(shownIn, homeText + "/Pictures");
        // Once a file has been picked, its folder takes precedence over Pictures.
        QCOMPARE(kk.startFolder(), homeText + "/trip");
    }

    // A folder whose driver stops answering holds whoever asks it: the dialog is sent to none
    // that did not answer, lists none among its recent folders, and waits in none between uses,
    // where the next dialog made in the run (the card's folder dialog) would start.
    void theOpenDialogStartsAtHomeWhenTheLastFolderDoesNotAnswer() {
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        qunsetenv("XDG_CONFIG_HOME");
        const QString homeText = QString::fromStdString(home.path().string());
        const QString trip = homeText + "/trip";
        std::filesystem::create_directories(home.path() / "trip");
        writeFile(home.path() / "trip" / "hana.jpg", "x");

        // Released when the test ends, so that the looks left waiting end too.
        std::promise<void> answerAgain;
        const std::shared_future<void> answering = answerAgain.get_future().share();
        const auto release = qScopeGuard([&answerAgain] { answerAgain.set_value(); });
        // Shared, like the future, because a look left waiting runs on after its caller has given
        // up and must not refer to locals that may be gone.
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        QtCommonDialog kk(
            [answering, stopped, trip](const QString& folder) {
                // Until stopped is set the folder answers normally, so the first pick works. After
                // that, trip and whatever lies below it block, while other folders still answer.
                if (*stopped && folder.startsWith(trip))
                    answering.wait();
                return QtCommonDialog::folderIsThere(folder);
            },
            std::chrono::milliseconds(200));

        // Walked into, the file picked there.
        whenModalShows([&](QWidget* modal) {
            qobject_cast<QFileDialog*>(modal)->setDirectory(trip);
            typeAndOpen(modal, trip + "/hana.jpg");
        });
        kk.ShowOpen();
        QCOMPARE(kk.FileName(), (trip + "/hana.jpg").toStdString());
        // Qt remembers the last folder visited for the whole process, and a new dialog starts
        // there. Home here means that trip, although just used, was not left as that folder.
        QCOMPARE(QFileDialog().directory().absolutePath(), homeText);
        // Recent folders also come from the toolkit's settings, which other programs write.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(window))
                dialog->setHistory(dialog->history() << trip);

        *stopped = true;
        // The last file was in trip, which no longer answers, and this home has no Pictures
        // folder, so home is what remains.
        QCOMPARE(kk.startFolder(), homeText);
        QString shownIn;
        QStringList recent;
        whenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            shownIn = dialog->directory().absolutePath();
            recent = dialog->history();
            qobject_cast<QDialog*>(modal)->reject();
        });
        kk.ShowOpen();
        QCOMPARE(shownIn, homeText);
        // The filter keeps entries that contain trip, so folders below it would be caught as well.
        QVERIFY2(recent.filter(trip).isEmpty(), qPrintable(recent.join('|')));
        QCOMPARE(kk.FileName(), (trip + "/hana.jpg").toStdString());
    }

    // The whole interface is Japanese, whatever the user's locale.
    void qtsOwnTextsAreJapanese() {
        QVERIFY(installJapaneseTranslation());
        QtCommonDialog kk;
        QString title;
        QStringList buttons;
        whenModalShows([&](QWidget* modal) {
            title = modal->windowTitle();
            for (const auto* button : modal->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    buttons << button->text();
            qobject_cast<QDialog*>(modal)->reject();
        });
        kk.ShowOpen();
        QCOMPARE(title, QString::fromUtf8("開く"));
        QVERIFY2(buttons.contains(QString::fromUtf8("キャンセル")), qPrintable(buttons.join("|")));

        QtMessageBox messages;
        QStringList answers;
        whenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            for (const auto* button : box->buttons())
                answers << button->text();
            QVERIFY(box->defaultButton() != nullptr);
            // The default button's text is added after the two answers, which is why the yes text
            // is expected twice, first and last.
            answers << box->defaultButton()->text();
            box->defaultButton()->click();
        });
        QVERIFY(messages.ask("question"));
        QCOMPARE(answers, (QStringList{QString::fromUtf8("はい"), QString::fromUtf8("いいえ"),
                                       QString::fromUtf8("はい")}));
    }

    void timersRunByTheirIntervalAlone() {
        IntervalTimer timer;
        QSignalSpy ticks(&timer, &IntervalTimer::Timer);
        // The wait returns false when it times out: a new timer does not tick before it is given
        // an interval.
        QVERIFY(!ticks.wait(100));
        timer.setInterval(20);
        // Setting the interval is enough to start it, and a second tick shows that it repeats.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 2000);
        // Zero means off here, unlike a plain QTimer, where it means firing as often as the event
        // loop allows.
        timer.setInterval(0);
        const auto counted = ticks.count();
        QTest::qWait(100);
        QCOMPARE(ticks.count(), counted);
        QCOMPARE(timer.interval(), 0);
    }

    void windowsFontNamesRenderInAJapaneseFont() {
        // Installed here because this class has no setup step that does it for the tests.
        installJapaneseFonts();
        for (const char* name : {"ＭＳ Ｐゴシック", "MS UI Gothic", "ＭＳ ゴシック"}) {
            // Resolves the Windows name to the font really used, which must be one of the IPA
            // family.
            const QFontInfo info{QFont(QString::fromUtf8(name))};
            QVERIFY2(info.family().startsWith("IPA"), qPrintable(info.family()));
        }
        QVERIFY(QFontInfo(QApplication::font()).family().startsWith("IPA"));
    }
};

// Supplies main and runs the private slots as tests. The moc include must stay, as the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_MAIN(PlatformQtTest)
#include "platform_qt_test.moc"
